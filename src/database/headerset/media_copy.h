// The media references of items copied from one header set into another, treated as
// the copy's media mode says: 0 drops them, 1 copies their files into the target's
// media folders under free names and renames the references, 2 leaves them as they
// are. A reference whose file cannot be copied is dropped as in mode 0; the first
// reference an item loses leaves a comment (message 363) where it was.
#pragma once

#include <map>
#include <string>
#include <utility>

namespace zh {

class AnnotationSet;
class TQGame;
class TQTextItem;
class TqgDatabase;

class MediaCopy {
 public:
  MediaCopy(TqgDatabase& from, TqgDatabase& to, int mode);

  // Whether this mode changes anything (modes 0 and 1).
  bool Treats() const { return mode_ != 2; }
  // Starts the next item.
  void BeginItem();
  // The audio, picture and video references of one annotation set.
  void TreatSet(AnnotationSet& set);
  // Every annotation set of a game, its variations included.
  void TreatGame(TQGame& game);
  // The media links of a text's seven language texts; its media bits then say what
  // is left.
  void TreatText(TQTextItem& item);
  // What happened to the current item.
  bool ItemCopied() const { return itemCopied_; }
  bool ItemLost() const { return itemLost_; }

 private:
  // The name of the target's copy of a source file, "" when it cannot be had.
  std::string CopyFile(const std::string& name, int kind);
  void NoteLoss(AnnotationSet* set);

  TqgDatabase& from_;
  TqgDatabase& to_;
  int mode_;
  bool itemCopied_ = false;
  bool itemLost_ = false;
  // Source file (kind, name) -> its copy's name; a file linked twice is copied once.
  std::map<std::pair<int, std::string>, std::string> copies_;
};

}  // namespace zh
