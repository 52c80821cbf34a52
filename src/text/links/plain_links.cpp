/*
 * Loads, stores and follows the links whose data are simple values. For each kind, Load, Store and
 * GetStoreSize describe one layout and have to change together, since the table records the size
 * ahead of the data. Load ends by setting the state from the buffer, and constructors that take
 * values set it to usable themselves because no Load follows. Follow passes the values to the
 * shared actions object, after the base class has had its turn.
 */
#include "text/links/plain_links.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "shell/message_ids.h"
#include "core/services.h"
#include "core/toolbox/code_pages.h"
#include "database/database.h"
#include "database/game/header_items.h"
#include "text/document/text_document.h"
#include "database/headerset/header_library.h"
#include "database/headerset/tqg_database.h"
#include "text/buffer.h"
#include "text/link_actions.h"
#include "text/links/link_context.h"

namespace zh {

// Player.

CPlayerLink::CPlayerLink(LinkContext* context, std::string last, std::string first)
    : CPlayerLink(context) {
  last_ = std::move(last);
  first_ = std::move(first);
  SetState(kLinkUsable);
}

void CPlayerLink::Load(CBuffer& data) {
  data.ReadString(last_);
  data.ReadString(first_);
  // Comes after both reads, so that a failure in either is seen.
  SetLoaded(data);
}

std::string CPlayerLink::GetText() const {
  // The empty cases come first so that a single name gets no stray blank: "" and "Anna" give
  // "Anna".
  if (last_.empty()) return first_;
  if (first_.empty()) return last_;
  return last_ + " " + first_;
}

uint32_t CPlayerLink::GetStoreSize() const {
  return CBuffer::StringSize(last_) + CBuffer::StringSize(first_);
}

void CPlayerLink::Store(CBuffer& out) const {
  out.WriteString(last_);
  out.WriteString(first_);
}

// Tournament table.

void CTableLink::Load(CBuffer& data) {
  // The number is stored as 32 unsigned bits and cast back, so -1 survives the round trip through
  // Store.
  tournament_ = static_cast<int32_t>(data.ReadLong());
  SetLoaded(data);
  title_.clear();
  Database* database = Context() ? Context()->GetDatabase() : nullptr;
  TqgDatabase* tqg = database ? database->AsTqgDatabase() : nullptr;
  if (!tqg || !tqg->Tournaments()) return;
  TQTournament tournament;
  if (tqg->Tournaments()->ReadEntry(tournament, tournament_) == HeaderLib::kOk)
    title_ = Utf8ToDisplay(tournament.DisplayTextWithYear());
}

void CTableLink::Store(CBuffer& out) const {
  out.WriteLong(static_cast<uint32_t>(tournament_));
}

void CTableLink::Follow() {
  AHyperLink::Follow();
  Database* database = Context() ? Context()->GetDatabase() : nullptr;
  TqgDatabase* tqg = database ? database->AsTqgDatabase() : nullptr;
  if (!tqg || !tqg->Tournaments()) return;
  // The entry is read again just to confirm that it exists now; if it does not, nothing is opened
  // and no error is shown.
  TQTournament tournament;
  if (tqg->Tournaments()->ReadEntry(tournament, tournament_) == HeaderLib::kOk)
    Actions().ShowTournamentCrosstable(database, tournament_);
}

// Key.

CKeyLink::CKeyLink(LinkContext* context, int32_t entry, int32_t kind) : CKeyLink(context) {
  entry_ = entry;
  kind_ = kind;
  SetState(kLinkUsable);
}

void CKeyLink::Load(CBuffer& data) {
  entry_ = static_cast<int32_t>(data.ReadLong());
  kind_ = static_cast<int32_t>(data.ReadLong());
  SetLoaded(data);
}

void CKeyLink::Store(CBuffer& out) const {
  out.WriteLong(static_cast<uint32_t>(entry_));
  out.WriteLong(static_cast<uint32_t>(kind_));
}

void CKeyLink::Follow() {
  AHyperLink::Follow();
  // The kind goes first here, although the stored data begin with the entry.
  Actions().ShowKey(kind_, entry_);
}

// Library.

void CLibLink::Load(CBuffer& data) {
  value_ = static_cast<int32_t>(data.ReadLong());
  // Set whatever the buffer's condition, in place of SetLoaded: a library link does not become
  // usable even from complete data. The value is kept so that Store can write it back.
  SetState(kLinkLibrary);
}

void CLibLink::Store(CBuffer& out) const {
  out.WriteLong(static_cast<uint32_t>(value_));
}

// Game lists.

void CBaseGameListLink::Load(CBuffer& data) {
  value_ = static_cast<int32_t>(data.ReadLong());
  data.ReadString(list_);
  SetLoaded(data);
}

uint32_t CBaseGameListLink::GetStoreSize() const {
  // Four bytes for value_, then the string at its stored size.
  return 4 + CBuffer::StringSize(list_);
}

void CBaseGameListLink::Store(CBuffer& out) const {
  out.WriteLong(static_cast<uint32_t>(value_));
  out.WriteString(list_);
}

void CExternGameListLink::Load(CBuffer& data) {
  CBaseGameListLink::Load(data);
  data.ReadString(second_);
  // The base class has already set the state from its own two fields; this second call takes in
  // the read of second_.
  SetLoaded(data);
}

uint32_t CExternGameListLink::GetStoreSize() const {
  return CBaseGameListLink::GetStoreSize() + CBuffer::StringSize(second_);
}

void CExternGameListLink::Store(CBuffer& out) const {
  CBaseGameListLink::Store(out);
  out.WriteString(second_);
}

// Internal text.

CInternalTextLink::CInternalTextLink(LinkContext* context, std::string text)
    : CInternalTextLink(context) {
  text_ = std::move(text);
  SetState(kLinkUsable);
}

void CInternalTextLink::Load(CBuffer& data) {
  data.ReadString(text_);
  SetLoaded(data);
}

uint32_t CInternalTextLink::GetStoreSize() const {
  return CBuffer::StringSize(text_);
}

void CInternalTextLink::Store(CBuffer& out) const {
  out.WriteString(text_);
}

// The target is looked up by its words at the moment of the click, so no position has to be kept
// up to date when the text is edited.
void CInternalTextLink::Follow() {
  AHyperLink::Follow();
  Actions().FindText(text_);
}

// Pinned note.

void CPinNoteLink::Load(CBuffer& data) {
  data.ReadString(title_);
  note_.clear();
  // The note has no length of its own: whatever follows the title belongs to it. With 50 bytes of
  // data and 10 taken by the title, the note is 40 bytes. Nothing left means an empty note, which
  // is valid.
  if (!data.Failed() && data.Remaining() > 0) {
    note_.assign(reinterpret_cast<const char*>(data.Data() + data.Position()), data.Remaining());
    data.Skip(data.Remaining());
  }
  SetLoaded(data);
  // A trial read without a context, whose document is thrown away; it only tells whether the bytes
  // can be read.
  if (State() == kLinkUsable && !note_.empty() && !NoteDocument(nullptr)) SetState(kLinkDamaged);
}

std::unique_ptr<CTextDocument> CPinNoteLink::NoteDocument(LinkContext* context) const {
  auto document = std::make_unique<CTextDocument>();
  if (note_.empty()) return document;
  CBuffer in(note_);
  // The document must use up the bytes exactly: if it ends after 36 of 40, the result is null, as
  // for a failed load. An empty note has returned an empty document before this point.
  if (!document->Load(in, context) || in.Remaining() != 0) return nullptr;
  return document;
}

void CPinNoteLink::SetNote(std::string title, const CTextDocument& note) {
  title_ = std::move(title);
  // The buffer is sized by StoredSize, so Write must not need more than that; if the buffer
  // reports failure, the link is marked damaged.
  CBuffer out(note.StoredSize());
  note.Write(out);
  out.ToString(note_);
  SetState(out.Failed() ? kLinkDamaged : kLinkUsable);
}

uint32_t CPinNoteLink::GetStoreSize() const {
  return CBuffer::StringSize(title_) + static_cast<uint32_t>(note_.size());
}

void CPinNoteLink::Store(CBuffer& out) const {
  out.WriteString(title_);
  // Written byte by byte and without a length, as Load expects; zero bytes inside the note are
  // kept.
  for (char c : note_) out.WriteByte(static_cast<uint8_t>(c));
}

void CPinNoteLink::Follow() {
  // Stops a second Follow that arrives while OpenPinNote is still running, before the base class
  // sees it.
  if (opening_) return;
  AHyperLink::Follow();
  opening_ = true;
  Actions().OpenPinNote(title_, note_, X(), Y());
  opening_ = false;
}

// Line.

void CLineLink::Load(CBuffer& data) {
  // Eight fields of two bytes make the 16 that GetStoreSize returns. The order must match the list
  // in Store, as nothing in the data names the fields.
  for (uint16_t* field : {&leftMargin, &rightMargin, &spaceAbove, &spaceBelow, &thickness, &red,
                          &green, &blue})
    *field = data.ReadShort();
  SetLoaded(data);
}

void CLineLink::Store(CBuffer& out) const {
  for (uint16_t field : {leftMargin, rightMargin, spaceAbove, spaceBelow, thickness, red, green, blue})
    out.WriteShort(field);
}

// Web page.

CWebPageLink::CWebPageLink(LinkContext* context, std::string address) : CWebPageLink(context) {
  address_ = std::move(address);
  SetState(kLinkUsable);
}

void CWebPageLink::Load(CBuffer& data) {
  data.ReadString(address_);
  SetLoaded(data);
}

uint32_t CWebPageLink::GetStoreSize() const {
  return CBuffer::StringSize(address_);
}

// The address is written alike in both forms. The compatibility type is the internal text link,
// whose data are also a single string.
void CWebPageLink::Store(CBuffer& out) const {
  out.WriteString(address_);
}

bool CWebPageLink::IsOpenableAddress(const std::string& address) {
  static constexpr std::array<std::string_view, 3> kSchemes = {"http://", "https://", "mailto:"};
  for (std::string_view scheme : kSchemes) {
    if (address.size() <= scheme.size()) continue;
    const bool match = std::equal(scheme.begin(), scheme.end(), address.begin(), [](char a, char b) {
      return a == std::tolower(static_cast<unsigned char>(b));
    });
    if (match) return true;
  }
  return false;
}

void CWebPageLink::Follow() {
  AHyperLink::Follow();
  // The shell's "file not found", for addresses that are not handed on.
  constexpr int kRefused = 2;
  const int result = IsOpenableAddress(address_) ? Actions().OpenWebAddress(address_) : kRefused;
  if (result != 0)
    Actions().ErrorBox(GetMessageText(msg::M_LINK_BROWSER_FAILED) + std::to_string(result) + ")");
}

}  // namespace zh
