/*
 * Carries audio, picture and video references along when items go from one database to another.
 * TreatGame walks the annotation sets of a game and TreatText the links in a text's slots; both
 * get the new name of a file from CopyFile and drop or blank the reference when it returns an
 * empty string. The two item flags collect the outcome between BeginItem calls, while the map of
 * finished copies lasts as long as the object.
 */
#include "database/headerset/media_copy.h"

#include <filesystem>
#include <system_error>

#include "core/services.h"
#include "database/game/annotation_set.h"
#include "database/game/game_item.h"
#include "database/game/text_media_reader.h"
#include "database/headerset/tqg_database.h"

namespace zh {

namespace fs = std::filesystem;

namespace {

constexpr int kMediaNotCopiedText = 363;
// The union of the flags in kMediaTypes: 0x10000 | 0x20000 | 0x40000.
constexpr uint32_t kMediaFlags = 0x70000;
// The comment goes in under language 7, which every language choice shows.
constexpr int kCommentLanguage = 7;

struct MediaType {
  int type;        // annotation type and media kind of the database
  int32_t flag;    // its content flag
  int linkKind;    // MediaLinkKind of a text's link
};
constexpr MediaType kMediaTypes[] = {
    {TqgDatabase::kAudio, 0x10000, kAudioLink},
    {TqgDatabase::kPicture, 0x20000, kPictureLink},
    {TqgDatabase::kVideo, 0x40000, kVideoLink},
};

int KindOfLink(int linkKind) {
  for (const MediaType& m : kMediaTypes)
    if (m.linkKind == linkKind) return m.type;
  return 0;
}

// A name that stays inside the media folder.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos;
}

// Recurses once per nesting level of variations. A move's own set comes before its variations, and
// this order decides which set is the first to lose something and so gets the comment.
void TreatLine(MoveLine& line, MediaCopy& copy) {
  for (GameMove& move : line) {
    if (move.annotations) copy.TreatSet(*move.annotations);
    if (move.variations)
      for (int v = 0; v < move.variations->Count(); ++v) TreatLine(*move.variations->GetLine(v), copy);
  }
}

}  // namespace

MediaCopy::MediaCopy(TqgDatabase& from, TqgDatabase& to, int mode) : from_(from), to_(to), mode_(mode) {}

// Must run before each item: an itemLost_ left over from the last one would suppress the next
// item's comment.
void MediaCopy::BeginItem() {
  itemCopied_ = false;
  itemLost_ = false;
}

std::string MediaCopy::CopyFile(const std::string& name, int kind) {
  // In mode 0 every name comes back empty here, which sends TreatSet down its removal path.
  if (mode_ != 1 || !IsPlainName(name)) return {};
  // The kind belongs to the key because one name under two kinds is looked up as two files. Only
  // finished copies are stored, so a failed one is tried again at the next reference.
  const auto key = std::make_pair(kind, name);
  if (const auto it = copies_.find(key); it != copies_.end()) return it->second;
  std::error_code ec;
  const std::string source = from_.MediaFilePath(name, kind);
  if (!fs::is_regular_file(source, ec)) return {};
  std::string path, copyName;
  if (!to_.LocateMediaFile(path, copyName, kind)) return {};
  if (!fs::copy_file(source, path, fs::copy_options::none, ec) || ec) {
    fs::remove(path, ec);
    return {};
  }
  to_.CountMediaObject(kind);
  copies_[key] = copyName;
  return copyName;
}

// Text items pass null: for them the loss is only flagged and no comment is added here.
void MediaCopy::NoteLoss(AnnotationSet* set) {
  if (!itemLost_ && set) set->AppendTextAfter(GetMessageText(kMediaNotCopiedText), 0, kCommentLanguage);
  itemLost_ = true;
}

void MediaCopy::TreatSet(AnnotationSet& set) {
  if (!Treats()) return;
  for (const MediaType& m : kMediaTypes) {
    if (set.FindType(m.type) < 0) continue;
    const std::string copy = CopyFile(set.GetMedia(m.type), m.type);
    if (!copy.empty()) {
      set.SetMedia(copy, m.type);
      itemCopied_ = true;
      continue;
    }
    // The reference goes, with what belongs to it (a video's texts).
    set.RemoveKinds(m.flag);
    NoteLoss(&set);
  }
}

void MediaCopy::TreatGame(TQGame& game) {
  if (!Treats()) return;
  if (AnnotationSet* set = game.body.GameAnnotations()) TreatSet(*set);
  TreatLine(game.body.mainLine, *this);
}

void MediaCopy::TreatText(TQTextItem& item) {
  if (!Treats()) return;
  for (int slot = 0; slot < TQTextItem::kScannedSlots; ++slot) {
    std::string format = item.FormatData(slot), text = item.FormattedText(slot);
    const auto links = ReadTextMedia(format);
    if (links->MediaLinkCount() == 0) continue;
    if (mode_ == 0) {
      // Stripping may change the text as well as its format data, so both are written back;
      // renaming in mode 1 touches the format data alone.
      if (links->StripMediaLinks(format, text)) {
        item.SetFormatData(slot, format);
        item.SetFormattedText(slot, text);
      }
      NoteLoss(nullptr);
      continue;
    }
    // A link whose file cannot be copied keeps no target.
    for (int i = 0; i < links->MediaLinkCount(); ++i) {
      const std::string copy = CopyFile(links->MediaLinkTarget(i), KindOfLink(links->MediaLinkKind(i)));
      // A rename that works still counts as a loss when there is no copy to point to.
      if (links->RenameMediaLink(format, i, copy) && !copy.empty()) itemCopied_ = true;
      else NoteLoss(nullptr);
    }
    item.SetFormatData(slot, format);
  }
  // The bits are cleared first, so a text that lost all its links ends with none; they are
  // collected again only if at least one file was copied.
  item.header.SetContentFlags(item.header.GetContentFlags() & ~kMediaFlags);
  if (mode_ == 1 && itemCopied_) item.CollectMediaFlags();
}

}  // namespace zh
