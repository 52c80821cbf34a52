/*
 * Wraps QFileDialog for opening and saving, and centres windows. The setters only store values;
 * Execute turns them into a Qt dialog, runs it and writes the answer back into the same object,
 * where GetPath and GetFilterPattern pick it up. Run does that whole sequence for one request, so
 * its callers need no FileDialog of their own. Filter indexes are 1-based on the outside, with 0
 * for none, and are shifted by one wherever a list is accessed. CentreWindow measures the windows
 * and leaves the arithmetic to CentredPosition.
 */
#include "app/ui/file_dialog.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/file_names.h"

namespace zh {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString QtFilter(const std::string& description, const std::string& pattern) {
  return Q(FilterLabel(description)) + " (" + Q(BothCasePatterns(pattern)) + ")";
}

// A null window, or one without a screen, falls back to the primary screen; with no screen at all
// the size is 0 by 0.
QSize ScreenSize(const QWidget* window) {
  const QScreen* screen = window ? window->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize(0, 0);
}

}  // namespace

FileDialog::FileDialog(QWidget* parent, int32_t style) : parent_(parent), style_(style) {}

void FileDialog::SetFileName(std::string_view text) {
  fileName_ = std::string(text.substr(0, kFileNameLimit));
}

void FileDialog::AddFilter(std::string description, std::string pattern) {
  filters_.emplace_back(std::move(description), std::move(pattern));
}

void FileDialog::SetInitialDir(std::string_view text) {
  initialDir_ = std::string(text.substr(0, kInitialDirLimit));
}

bool FileDialog::Execute() {
  // The kind is the low byte; the flag bits above it (multi-select, no overwrite
  // question, share-aware) never turn a save dialog into an open one.
  const bool save = (style_ & 0xFF) == FileDialogRequest::kSave;
  QFileDialog dialog(parent_, Q(title_));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile
                          : (style_ & FileDialogRequest::kMultiSelect) ? QFileDialog::ExistingFiles
                                                                       : QFileDialog::ExistingFile);
  if (save && (style_ & FileDialogRequest::kNoOverwritePrompt))
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  QStringList qtFilters;
  for (const auto& [description, pattern] : filters_) qtFilters << QtFilter(description, pattern);
  if (!qtFilters.isEmpty()) dialog.setNameFilters(qtFilters);
  // Index 2 selects qtFilters[1]. An index out of range selects nothing here, which leaves Qt on
  // the first filter.
  if (selectedFilter_ >= 1 && selectedFilter_ <= qtFilters.size()) dialog.selectNameFilter(qtFilters[selectedFilter_ - 1]);
  // A proposal that holds a folder starts there, else the initial folder.
  std::string proposal = fileName_;
  std::string folder = initialDir_;
  // "/a/b.txt" gives the folder "/a" and the name "b.txt". For "/b.txt" the slash is at 0, and one
  // character is kept so that the folder is "/" and not empty.
  size_t slash = proposal.find_last_of('/');
  if (slash != std::string::npos) {
    folder = proposal.substr(0, slash == 0 ? 1 : slash);
    proposal = proposal.substr(slash + 1);
  }
  if (!folder.empty()) dialog.setDirectory(Q(folder));
  // A proposal with '*' is a pattern, not a name, so it is not put in as the file.
  if (!proposal.empty() && proposal.find('*') == std::string::npos) dialog.selectFile(Q(proposal));
  std::string ext = BareExtension(defaultExtension_);
  if (!ext.empty() && ext.find('*') == std::string::npos) dialog.setDefaultSuffix(Q(ext));
  selectionChanged_ = false;
  // Connected after the setup above, so signals sent during it don't count as a change of
  // selection.
  QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog,
                   [this](const QString&) { selectionChanged_ = true; });
  CentreWindow(&dialog, parent_);
  // Reset before the dialog runs: after Cancel the index is 0 and GetFilterPattern answers empty,
  // while fileName_ still holds the proposal.
  filterIndex_ = 0;
  if (dialog.exec() != QDialog::Accepted) return false;
  QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return false;
  fileName_ = files.front().toStdString();
  // The filter is found again by its full text, so of two filters with the same text the first is
  // reported. No match gives -1, stored as 0.
  int chosen = static_cast<int>(qtFilters.indexOf(dialog.selectedNameFilter()));
  filterIndex_ = chosen >= 0 ? chosen + 1 : 0;
  return true;
}

std::string FileDialog::GetPath() const {
  return WithDefaultExtension(fileName_, defaultExtension_);
}

std::string FileDialog::GetFilterPattern() const {
  if (filterIndex_ < 1 || static_cast<size_t>(filterIndex_) > filters_.size()) return {};
  return filters_[static_cast<size_t>(filterIndex_ - 1)].second;
}

FileDialogAnswer FileDialog::Run(QWidget* parent, const FileDialogRequest& request) {
  FileDialog dialog(parent, request.style);
  dialog.SetTitle(request.title);
  dialog.SetFileName(request.fileName);
  dialog.SetInitialDir(request.initialDir);
  dialog.SetDefaultExtension(request.defaultExtension);
  for (const auto& [description, pattern] : request.filters) dialog.AddFilter(description, pattern);
  dialog.SelectFilter(request.selectedFilter);
  FileDialogAnswer answer;
  answer.ok = dialog.Execute();
  // Filled in on Cancel too; the path and the filter are set only when a file was chosen.
  answer.selectionChanged = dialog.SelectionChanged();
  if (!answer.ok) return answer;
  answer.path = dialog.GetPath();
  answer.filterIndex = dialog.GetFilterIndex();
  answer.filterPattern = dialog.GetFilterPattern();
  return answer;
}

QPoint CentredPosition(QSize size, QRect reference, QSize screen) {
  return {CentredCoordinate(size.width(), {reference.x(), reference.width()}, screen.width()),
          CentredCoordinate(size.height(), {reference.y(), reference.height()}, screen.height())};
}

bool CentreWindow(QWidget* window, QWidget* reference) {
  if (!window) return false;
  QSize screen = ScreenSize(window);
  QRect ref = reference ? reference->frameGeometry() : QRect(QPoint(0, 0), screen);
  QSize size = window->frameGeometry().size();
  // An empty frame gives nothing to centre, so the size hint stands in.
  if (size.isEmpty()) size = window->sizeHint();
  window->move(CentredPosition(size, ref, screen));
  return true;
}

// False without a window or a parent. A parent that has no parent itself is centred on the screen.
bool CentreParentOverGrandparent(QWidget* window) {
  QWidget* parent = window ? window->parentWidget() : nullptr;
  return parent && CentreWindow(parent, parent->parentWidget());
}

}  // namespace zh
