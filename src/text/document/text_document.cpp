/*
 * Keeps a formatted text as parts that have to agree: the characters, an attribute for every
 * character, the links and, when the document is laid out, the lines. Insertions and deletions
 * update these parts in step, but merely mark the touched lines dirty. Relayout later breaks those
 * lines again and places them. XPositions and PaintRuns read the lines as last placed, so Relayout
 * has to run between an edit and painting. The stored forms write characters, attributes and links
 * to a buffer or strings and rebuild them from there.
 */
#include "text/document/text_document.h"

#include <algorithm>

#include "text/buffer.h"
#include "text/links/link_factory.h"
#include "text/links/plain_links.h"
#include "text/text_format_info.h"

namespace zh {

namespace {

bool SameFont(const FontDescription& a, const FontDescription& b) {
  return a.name == b.name && a.width == b.width && a.height == b.height && a.bold == b.bold &&
         a.italic == b.italic && a.underline == b.underline && a.colourIndex == b.colourIndex;
}

int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

// ---- CTextCursor ----

CTextCursor::CTextCursor(const CTextDocument& document, uint32_t position, uint32_t selection)
    : document_(&document), attributes_(document.Attributes()) {
  if (!SetSelection(position, selection, true)) SetPosition(0);
}

bool CTextCursor::Move(int32_t d) {
  // Added in 64 bits so that a step back past the start turns negative and is refused, rather than
  // wrapping to a huge unsigned position.
  const int64_t p = int64_t{Position()} + d;
  if (p < 0 || p > document_->Length()) return false;
  return SetPosition(static_cast<uint32_t>(p));
}

bool CTextCursor::SetPosition(uint32_t p) {
  if (p > document_->Length()) return false;
  position_.Set(&document_->Text(), p, 0);
  attributes_.SetPosition(p);
  anchor_ = p;
  return true;
}

bool CTextCursor::SetSelection(uint32_t start, uint32_t length, bool anchorAtStart) {
  if (start > document_->Length() || length > document_->Length() - start) return false;
  position_.Set(&document_->Text(), start, static_cast<int32_t>(length));
  attributes_.SetSelection(start, length);
  anchor_ = anchorAtStart ? start : start + length;
  return true;
}

// Brings the cursor back in step after the text changed underneath it, cutting position, selection
// and anchor to the new length. With position 8, selection 4 and length 10, the selection becomes
// 2; at length 5 the cursor goes to 5 with nothing selected.
void CTextCursor::Refresh() {
  const uint32_t length = document_->Length();
  const uint32_t p = std::min(Position(), length);
  const uint32_t s = std::min(Selection(), length - p);
  const uint32_t anchor = anchor_;
  position_.Set(&document_->Text(), p, static_cast<int32_t>(s));
  attributes_.SetPosition(p);
  attributes_.Refresh();
  attributes_.SetSelection(p, s);
  anchor_ = std::min(anchor, length);
}

// ---- construction ----

CTextDocument::CTextDocument(uint32_t capacity)
    : chars_(capacity), attributes_(std::make_unique<CTextAttributes>(12, capacity)) {}

CTextDocument::CTextDocument(std::string_view text)
    : chars_(static_cast<uint32_t>(std::min<size_t>(text.size(), kMaxLength))),
      attributes_(std::make_unique<CTextAttributes>(1, static_cast<uint32_t>(std::min<size_t>(text.size(), kMaxLength)))) {
  CTextCursor cursor(*this);
  InsertAt(cursor, text.substr(0, kMaxLength), false, false);
}

CTextDocument::CTextDocument(const CTextDocument& other)
    : chars_(other.Length()), attributes_(std::make_unique<CTextAttributes>(1, other.Length())) {
  Prepend(other);
  linkDataFlag_ = other.linkDataFlag_;
  if (linkDataFlag_) {
    linkData_ = other.linkData_;
    linkTexts_ = other.linkTexts_;
  }
}

CTextDocument::CTextDocument(TextMeasurer* measurer, LayoutView* view, int16_t width, int16_t height)
    : CTextDocument() {
  measurer_ = measurer;
  view_ = view;
  layoutWidth_ = width;
  layoutHeight_ = height;
  // One clean, empty line switches layout on; GrowLines, MarkRange and Relayout return at once
  // while lines_ is empty.
  lines_.push_back(CTextLine{});
  lines_.back().dirty = 0;
}

CTextDocument::~CTextDocument() = default;

// ---- editing ----

bool CTextDocument::InsertAt(CTextCursor& cursor, const uint8_t* characters, uint32_t n, bool takeAfter,
                             bool shiftLinks) {
  // Attributes are opened first and closed again if the characters cannot be inserted, so both
  // layers keep the same length. Links move only when shiftLinks is set, and the cursor is
  // refreshed last because it is cut to the new length.
  const uint32_t p = cursor.Position();
  if (p > Length() || !FitsMore(n)) return false;
  if (n == 0) return true;
  CAttributeCursor& a = cursor.Attributes();
  a.SetPosition(p);
  if (!attributes_->Insert(a, static_cast<int32_t>(n), takeAfter)) return false;
  if (!chars_.InsertText(p, characters, n)) {
    a.SetPosition(p);
    attributes_->Insert(a, -static_cast<int32_t>(n), false);
    return false;
  }
  GrowLines(p, n);
  if (shiftLinks) links_.ShiftAfter(p, static_cast<int32_t>(n));
  cursor.Refresh();
  return true;
}

bool CTextDocument::DeleteAt(CTextCursor& cursor, uint32_t n) {
  const uint32_t p = cursor.Position();
  if (p > Length()) return false;
  n = std::min(n, Length() - p);
  if (n == 0) return true;
  // Links are removed while their positions still refer to the old text.
  links_.RemoveRange(p, n);
  chars_.DeleteText(CTextPosition(&chars_, p), n);
  CAttributeCursor& a = cursor.Attributes();
  a.SetPosition(p);
  attributes_->Insert(a, -static_cast<int32_t>(n), false);
  // Comes after the characters are gone, because GrowLines looks at the new length to see whether
  // the document became empty.
  GrowLines(p, -int64_t{n});
  cursor.SetPosition(p);
  return true;
}

// Puts a mark character into the text and files the link under the mark's position plus one, the
// key that ObjectSize and PaintRuns look up: a mark at 0 has entry 1. If the mark cannot be
// inserted, the link is destroyed along with the parameter.
bool CTextDocument::InsertLink(CTextCursor& cursor, std::unique_ptr<AHyperLink> link) {
  const uint32_t p = cursor.Position();
  const uint8_t mark = kObjectMark;
  if (!InsertAt(cursor, &mark, 1, false, true)) return false;
  links_.Insert(static_cast<uint16_t>(p + 1), std::move(link));
  return true;
}

// Fills an empty target with part of this text. Paragraph ends become line feeds, and links travel
// as stored link data, which InsertDocument turns back into links when the target goes into
// another document.
bool CTextDocument::CopyRange(CTextDocument& target, uint32_t start, uint32_t length) const {
  if (start > Length() || length > Length() - start || target.Length() != 0) return false;
  CTextCursor at(target);
  if (!target.attributes_->Insert(at.Attributes(), static_cast<int32_t>(length), false)) return false;
  if (!chars_.CopyRangeTo(target.chars_, 0, start, length, kParagraphsToLineFeeds)) {
    target.attributes_->Insert(at.Attributes(), -static_cast<int32_t>(length), false);
    return false;
  }
  target.attributes_->CopyFrom(*attributes_, start, length, 0);
  target.GrowLines(0, length);
  const TextRange range{start, length};
  target.linkData_.clear();
  target.linkTexts_.clear();
  target.linkDataFlag_ = links_.CountEntries(range, false) != 0;
  if (target.linkDataFlag_) {
    // The first pass is run for its final position alone, which is the size the second buffer
    // needs. GetFormattedText and LinksToStore measure in the same way.
    CBuffer measure(0);
    measure.WriteShort(kVersion);
    links_.WriteTable(measure, range, false);
    CBuffer out(measure.Position());
    out.WriteShort(kVersion);
    links_.WriteTable(out, range, false);
    out.ToString(target.linkData_);
    target.linkTexts_ = links_.LinkTexts(range);
  }
  return true;
}

// The counterpart of CopyRange: line feeds become paragraph ends, and links are built from the
// link data the source carries. Attributes are opened before the characters are copied, so a
// failed copy is undone by closing them.
bool CTextDocument::InsertDocument(const CTextDocument& source, CTextCursor& cursor, LinkContext* context) {
  const uint32_t p = cursor.Position();
  const uint32_t n = source.Length();
  if (p > Length() || !FitsMore(n)) return false;
  if (n == 0) return true;
  CAttributeCursor& a = cursor.Attributes();
  a.SetPosition(p);
  if (!attributes_->Insert(a, static_cast<int32_t>(n), false)) return false;
  if (!source.chars_.CopyRangeTo(chars_, p, 0, n, kLineFeedsToParagraphs)) {
    attributes_->Insert(a, -static_cast<int32_t>(n), false);
    return false;
  }
  // Formats are copied only when the source has one attribute per character; otherwise the text
  // keeps those opened above.
  if (source.attributes_->Count() == n) attributes_->CopyFrom(*source.attributes_, 0, n, p);
  links_.ShiftAfter(p, static_cast<int32_t>(n));
  if (source.linkDataFlag_) {
    CTextFormatInfo info(source.linkData_);
    // Steps over the version that CopyRange and LinksToStore put in front of the link table.
    info.ReadShort();
    BuildLinks(links_, info, context, true, p, false, Length());
  }
  GrowLines(p, n);
  cursor.Refresh();
  return true;
}

// Copies the bytes as they are, without line-feed conversion, and leaves links to the caller; the
// copy constructor takes over the link data itself.
bool CTextDocument::Prepend(const CTextDocument& source) {
  const uint32_t n = source.Length();
  if (!FitsMore(n)) return false;
  if (n == 0) return true;
  CTextCursor at(*this);
  if (!attributes_->Insert(at.Attributes(), static_cast<int32_t>(n), false)) return false;
  if (!chars_.InsertText(0, source.chars_.Bytes(), n)) {
    attributes_->Insert(at.Attributes(), -static_cast<int32_t>(n), false);
    return false;
  }
  attributes_->CopyFrom(*source.attributes_, 0, n, 0);
  GrowLines(0, n);
  return true;
}

void CTextDocument::CopyLinkDataFrom(const CTextDocument& source) {
  linkDataFlag_ = source.linkDataFlag_;
  linkData_ = source.linkData_;
  linkTexts_ = source.linkTexts_;
}

void CTextDocument::ApplyFormat(CTextCursor& cursor, const CCharFormat& format) {
  attributes_->ApplyFormat(format, cursor.Attributes());
  if (cursor.Selection() > 0) MarkRange(cursor.Position(), cursor.Selection());
}

void CTextDocument::SetStyle(CTextCursor& cursor, uint16_t style) {
  attributes_->SetStyle(style, cursor.Attributes());
  if (cursor.Selection() > 0) MarkRange(cursor.Position(), cursor.Selection());
}

bool CTextDocument::EndsWithParagraphBreak() const {
  if (Length() == 0) return false;
  const uint8_t last = chars_.Bytes()[Length() - 1];
  return last == kParagraphEnd || last == kLineBreak;
}

// ---- stored forms ----

bool CTextDocument::GetFormattedText(std::string& text, std::string& formatInfo) const {
  // The stored order is version, link table, attributes, and SetFormattedText depends on it. Both
  // outputs are assigned at the very end, so a failure leaves the caller's strings as they were.
  const TextRange all{0, Length()};
  CBuffer measure(0);
  measure.WriteShort(kVersion);
  links_.WriteTable(measure, all, false);
  attributes_->Write(measure);
  if (measure.Failed() || measure.Position() > CTextFormatInfo::kMaxStoredSize) return false;
  CBuffer out(measure.Position());
  out.WriteShort(kVersion);
  links_.WriteTable(out, all, true);
  attributes_->Write(out);
  if (out.Failed()) return false;
  text = chars_.GetText();
  out.ToString(formatInfo);
  return true;
}

bool CTextDocument::SetFormattedText(std::string_view text, std::string_view formatInfo, CTextCursor& cursor,
                                     LinkContext* context) {
  const uint32_t p = cursor.Position();
  if (p > Length() || text.size() > kMaxLength || !FitsMore(static_cast<uint32_t>(text.size()))) return false;
  const uint32_t n = static_cast<uint32_t>(text.size());
  CTextFormatInfo info(formatInfo);
  const uint16_t version = info.ReadShort();
  CAttributeCursor& a = cursor.Attributes();
  a.SetPosition(p);
  // Links behind the insertion move first, so that BuildLinks finds the range free for the new
  // ones. The same shift with a negative count undoes it.
  links_.ShiftAfter(p, static_cast<int32_t>(n));
  if (!chars_.InsertText(p, text)) {
    links_.ShiftAfter(p, -static_cast<int32_t>(n));
    return false;
  }
  // Has to come before the attributes are read, since both take their data from info in turn.
  BuildLinks(links_, info, context, false, p, false, Length());
  // A damaged layer still gives every character a plain format; only a layer that
  // cannot grow undoes the insertion.
  attributes_->Read(info, a, version, n);
  if (attributes_->Count() != chars_.Length()) {
    // Not even plain attributes could be opened: undo the insertion.
    chars_.DeleteText(CTextPosition(&chars_, p), n);
    // The new links are dropped before the old ones move back, or the old ones would land among
    // them.
    links_.RemoveRange(p, n);
    links_.ShiftAfter(p, -static_cast<int32_t>(n));
    return false;
  }
  GrowLines(p, n);
  cursor.Refresh();
  return true;
}

namespace {

// The link data a document stores: its own links, else the link data it carries.
struct StoredLinks {
  bool flag = false;
  std::string data;
  std::string texts;
};

// Live links win over carried link data. The carried data is used only when the document has no
// entries of its own, so a copy that holds nothing but the carried form can still be stored.
StoredLinks LinksToStore(const HyperLinkList& links, uint32_t length, bool flag, const std::string& data,
                         const std::string& texts) {
  StoredLinks s;
  const TextRange all{0, length};
  if (links.Count() > 0 && links.CountEntries(all, false) > 0) {
    CBuffer measure(0);
    measure.WriteShort(CTextDocument::kVersion);
    links.WriteTable(measure, all, false);
    CBuffer out(measure.Position());
    out.WriteShort(CTextDocument::kVersion);
    links.WriteTable(out, all, false);
    s.flag = true;
    out.ToString(s.data);
    s.texts = links.LinkTexts(all);
  } else if (flag) {
    s = {true, data, texts};
  }
  return s;
}

}  // namespace

// Has to follow Write field by field, and picks the links through the same LinksToStore, so that
// both see the same data.
uint32_t CTextDocument::StoredSize() const {
  const StoredLinks s = LinksToStore(links_, Length(), linkDataFlag_, linkData_, linkTexts_);
  uint32_t size = attributes_->StoreSize() + CBuffer::StringSize(std::string_view()) + Length() + CBuffer::kByteSize;
  if (s.flag) size += CBuffer::BytesSize(static_cast<uint32_t>(s.data.size())) + CBuffer::StringSize(s.texts);
  return size;
}

void CTextDocument::Write(CBuffer& buffer) const {
  const StoredLinks s = LinksToStore(links_, Length(), linkDataFlag_, linkData_, linkTexts_);
  attributes_->Write(buffer);
  buffer.WriteCString(std::string_view(reinterpret_cast<const char*>(chars_.Bytes()), Length()));
  buffer.WriteByte(s.flag ? 1 : 0);
  if (s.flag) {
    buffer.WriteBytes(s.data.data(), static_cast<uint32_t>(s.data.size()));
    buffer.WriteString(s.texts);
  }
}

// Works only on an empty document. The buffer position jumps: forward past the attributes with the
// probe, on through the text and link data, back to attributesAt for the real read, and at last to
// the end, where the caller goes on.
bool CTextDocument::Load(CBuffer& buffer, LinkContext* context) {
  if (Length() != 0) return false;
  // The attribute layer comes before the characters it describes: read it over a copy
  // once the character count is known.
  const uint32_t attributesAt = buffer.Position();
  {
    CTextAttributes probe(1, 0);
    CAttributeCursor at(probe);
    // Walk past the layer: its runs end with the end mark, the standard formats follow.
    if (!probe.Read(buffer, at, kVersion, 0)) return false;
  }
  std::string text;
  buffer.ReadCString(text);
  const uint8_t flag = buffer.ReadByte();
  std::string data;
  std::string texts;
  if (flag) {
    buffer.ReadBytes(data);
    buffer.ReadString(texts);
  }
  const uint32_t end = buffer.Position();
  if (buffer.Failed() || text.size() > kMaxLength) return false;
  const uint32_t n = static_cast<uint32_t>(text.size());
  if (!chars_.InsertText(0, text)) return false;
  buffer.SetPosition(attributesAt);
  CTextCursor cursor(*this);
  cursor.Attributes().SetPosition(0);
  const bool attributesRead = attributes_->Read(buffer, cursor.Attributes(), kVersion, n);
  if (!attributesRead || attributes_->Count() != n) {
    if (attributes_->Count() == n) attributes_->Insert(cursor.Attributes(), -static_cast<int32_t>(n), false);
    chars_.DeleteText(CTextPosition(&chars_, 0), n);
    return false;
  }
  buffer.SetPosition(end);
  linkDataFlag_ = flag != 0;
  linkData_ = std::move(data);
  linkTexts_ = std::move(texts);
  if (linkDataFlag_) {
    CTextFormatInfo info(linkData_);
    info.ReadShort();
    BuildLinks(links_, info, context, false, 0, false, n);
  }
  GrowLines(0, n);
  return true;
}

// ---- lines ----

void CTextDocument::ResetLines() {
  lines_.assign(1, CTextLine{});
  lines_.back().dirty = 0;
}

size_t CTextDocument::LineAt(uint32_t position, uint32_t* offset) const {
  size_t k = 0;
  while (k + 1 < lines_.size() && position >= lines_[k].count) {
    position -= lines_[k].count;
    ++k;
  }
  if (offset) *offset = position;
  return k;
}

uint32_t CTextDocument::LineStart(size_t line) const {
  uint32_t p = 0;
  for (size_t k = 0; k < line && k < lines_.size(); ++k) p += lines_[k].count;
  return p;
}

void CTextDocument::InvalidateLine(const CTextLine& line) {
  if (view_ && !line.beyondLimit) view_->Invalidate(line.Rect());
}

// Keeps the sum of the line counts equal to the text length after an edit, without breaking lines;
// that is left to Relayout. It must be called once the characters have changed.
void CTextDocument::GrowLines(uint32_t position, int64_t n) {
  if (lines_.empty()) return;
  uint32_t offset = 0;
  size_t k = LineAt(position, &offset);
  if (n > 0) {
    lines_[k].count += static_cast<uint32_t>(n);
    lines_[k].dirty = lines_[k].edited = 1;
    return;
  }
  if (Length() == 0) {
    for (const CTextLine& line : lines_) InvalidateLine(line);
    ResetLines();
    return;
  }
  // A deletion that begins at a line's start belongs to that line.
  uint64_t left = static_cast<uint64_t>(-n);
  // With counts 5, 3 and 4, deleting 6 characters at position 3 takes 2 from the first line,
  // removes the second and takes 1 from the third, which leaves 3 and 3.
  CTextLine& first = lines_[k];
  const uint32_t cut = std::min<uint64_t>(left, first.count - offset);
  first.count -= cut;
  first.dirty = first.edited = 1;
  left -= cut;
  size_t next = k + 1;
  while (left > 0 && next < lines_.size()) {
    CTextLine& line = lines_[next];
    if (line.count <= left) {
      left -= line.count;
      InvalidateLine(line);
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(next));
    } else {
      line.count -= static_cast<uint32_t>(left);
      line.dirty = line.edited = 1;
      left = 0;
    }
  }
}

// The end position counts as touched too: with counts 5 and 3, marking 5 characters from 0 also
// marks the second line, because LineAt gives a border to the later line.
void CTextDocument::MarkRange(uint32_t start, uint32_t length) {
  if (lines_.empty()) return;
  const size_t first = LineAt(start);
  const size_t last = LineAt(start + length);
  for (size_t k = first; k <= last && k < lines_.size(); ++k) lines_[k].dirty = lines_[k].edited = 1;
}

void CTextDocument::SetLayoutWidth(int16_t width) {
  layoutWidth_ = width;
  for (CTextLine& line : lines_) line.dirty = line.edited = 1;
}

// Looks first for a line whose rectangle holds the point. Failing that, outside is set and the
// line is chosen by height: each one reaches down to the top of the next, the last to 32767. A
// point above the first line or left of 0 gives -1.
int CTextDocument::LineAtPoint(int32_t x, int32_t y, bool* outside) const {
  if (outside) *outside = false;
  for (size_t k = 0; k < lines_.size(); ++k) {
    const TextRect r = lines_[k].Rect();
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int>(k);
  }
  if (outside) *outside = true;
  for (size_t k = 0; k < lines_.size(); ++k) {
    const int32_t bottom = k + 1 < lines_.size() ? lines_[k + 1].y : 32767;
    if (y >= lines_[k].y && y < bottom && x >= 0 && x <= 32767) return static_cast<int>(k);
  }
  return -1;
}

int32_t CTextDocument::Height(bool withEmptyLastLine) const {
  if (lines_.empty()) return 20;
  size_t k = lines_.size() - 1;
  // A last line that is still dirty or lies beyond the limit cannot give the bottom of the text,
  // so the line before it is used.
  if ((lines_[k].dirty || lines_[k].beyondLimit) && k > 0) --k;
  if (lines_[k].beyondLimit) return 20;
  int32_t h = lines_[k].Bottom();
  if (withEmptyLastLine && !lines_.back().beyondLimit) h += lines_[k].Height() + 1;
  return h;
}

int32_t CTextDocument::MaxRight() const {
  int32_t right = 0;
  for (const CTextLine& line : lines_) right = std::max(right, line.x + line.width);
  return right;
}

// ---- measuring ----

const CCharFormat& CTextDocument::ShownFormat(uint32_t position) const {
  return attributes_->FormatAtClamped(position, false);
}

// Looks the font up by all its fields and asks the measurer only on first use. Without a measurer,
// fixed widths stand in so that lines can still be broken.
const FontMetricsInfo& CTextDocument::CharWidths(const FontDescription& font) {
  for (const CachedFont& cached : fontCache_)
    if (SameFont(cached.font, font)) return cached.metrics;
  static FixedWidthMeasurer fallback;
  TextMeasurer& m = measurer_ ? *measurer_ : fallback;
  fontCache_.push_back({font, m.Metrics(font)});
  return fontCache_.back().metrics;
}

// A position at the end of the text borrows the last character's stops. The list is searched from
// the front, so it has to be in rising order. With stops 100 and 200, x = 100 gives 200, and x =
// 200 gives 32767, which overruns any narrower layout and so forces a break.
int32_t CTextDocument::NextTabStop(int32_t x, uint32_t position) const {
  const CCharFormat& format = ShownFormat(position > 0 && position >= Length() ? position - 1 : position);
  if (!(format.flags & kTabStops) || format.tabs.empty()) return x / kTabGrid * kTabGrid + kTabGrid;
  for (int16_t tab : format.tabs)
    if (tab > x) return tab;
  return 32767;
}

// Link text is measured in the format of its mark and does not raise the ascent, while lines and
// other objects set raisesAscent and can make the line taller in BreakLine.
CTextDocument::ObjectExtent CTextDocument::ObjectSize(uint32_t position) {
  const AHyperLink* link = links_.Find(position + 1);
  if (!link) return {};
  switch (link->Representation()) {
    case kShownAsText: {
      const FontMetricsInfo& m = CharWidths(ShownFormat(position).ToFontDescription());
      int32_t w = 0;
      for (unsigned char c : link->GetText()) w += m.widths[c];
      return {w, m.ascent + m.descent, false};
    }
    case kShownAsLine: {
      if (link->Type() != kLineLinkType) return {};
      const auto* line = static_cast<const CLineLink*>(link);
      // It is drawn across the window; in the layout it fills the line.
      return {layoutWidth_, line->spaceAbove + line->thickness + line->spaceBelow, true};
    }
    default: {
      static FixedWidthMeasurer fallback;
      const LinkSize size = (measurer_ ? *measurer_ : static_cast<TextMeasurer&>(fallback)).ObjectSize(*link);
      return {size.width, size.height, true};
    }
  }
}

// Returns the left edge of each character and then the right edge of the last: 3 characters give 4
// values. PaintRuns indexes the result by character, so tabs and marks, which add one value each,
// rely on NextRun giving them out singly.
std::vector<int32_t> CTextDocument::XPositions(size_t k) {
  std::vector<int32_t> xs;
  if (k >= lines_.size()) return xs;
  const CTextLine& line = lines_[k];
  const uint32_t start = LineStart(k);
  const int32_t indent = ShownFormat(start).indent;
  xs.reserve(line.count + 1);
  xs.push_back(line.x);
  const uint32_t end = std::min(start + line.count, Length());
  for (uint32_t i = start; i < end;) {
    const uint32_t run = attributes_->RunLength(i, end - i);
    const FontMetricsInfo& m = CharWidths(ShownFormat(i).ToFontDescription());
    for (uint32_t j = i; j < i + run;) {
      int32_t count = static_cast<int32_t>(i + run - j);
      int32_t width = 0;
      const uint8_t* bytes = chars_.NextRun(j, count, width);
      if (count <= 0) break;
      if (width < 0) {
        xs.push_back(xs.back() + ObjectSize(j).width);
      } else if (bytes[0] == kTab) {
        // A tab: stops count from the left edge of the indented text.
        const int32_t x = xs.back() - line.x + indent;
        // With indent 10, a centred line starting at 40 and the last position at 80, x is 50. A
        // stop at 96 then puts the next character at 40 + 96 - 10 = 126.
        xs.push_back(line.x + NextTabStop(x, j) - indent);
      } else {
        for (int32_t c = 0; c < count; ++c) xs.push_back(xs.back() + m.widths[bytes[c]]);
      }
      j += static_cast<uint32_t>(count);
    }
    i += run;
  }
  return xs;
}

// ---- layout ----

uint32_t CTextDocument::BreakLine(uint32_t start, CTextLine& line) {
  // Measures characters from start until one overruns the width, the text or paragraph ends, or
  // the style changes, and returns how many belong to the line. It fills in x, ascent, descent and
  // width; y and count are left to Relayout and SetCount.
  const uint32_t length = Length();
  const uint8_t* text = chars_.Bytes();
  const CCharFormat& first = ShownFormat(start);
  const int32_t alignment = first.alignment;
  const int32_t indent = first.indent;
  const int32_t available = layoutWidth_ - indent;
  const uint16_t firstStyle = start < attributes_->Count() ? attributes_->Style(start) : 0;
  const bool right = alignment == kAlignRight;

  int32_t w = 0;
  bool haveBreak = false;
  uint32_t breakCount = 0;
  int32_t breakWidth = 0;
  uint32_t count = 0;
  int32_t lineWidth = 0;
  int32_t formatIndex = -1;
  const FontMetricsInfo* widths = nullptr;
  for (uint32_t i = start; i < length; ++i) {
    const uint8_t c = text[i];
    // The line can break before these characters. A space counts among them on a right-aligned
    // line, so that it opens the next line instead of leaving a gap at the right edge.
    if (i > start && (c == kParagraphEnd || c == kObjectMark || c == kLineBreak || c == kTab || (c == ' ' && right))) {
      haveBreak = true, breakCount = i - start, breakWidth = w;
    }
    const int32_t index = attributes_->FormatIndex(i);
    if (index != formatIndex || !widths) {
      formatIndex = index;
      widths = &CharWidths(ShownFormat(i).ToFontDescription());
    }
    if (c == kObjectMark) {
      w += ObjectSize(i).width;
    } else if (c == kTab) {
      w = NextTabStop(w + indent, i) - indent;
    } else {
      w += widths->widths[c];
    }
    const bool more = i + 1 < length;
    // The first character is accepted however wide it is, so that the line holds at least one and
    // Relayout moves forward.
    if (w > available && i > start) {
      if (haveBreak) {
        count = breakCount, lineWidth = breakWidth;
      } else {
        // The character that did not fit goes to the next line.
        count = i - start;
        // w already includes the character that did not fit, so the width is added up again
        // without it, using the same three cases as above.
        int32_t x = 0;
        for (uint32_t j = start; j < i; ++j) {
          const uint8_t cj = text[j];
          if (cj == kObjectMark) x += ObjectSize(j).width;
          else if (cj == kTab) x = NextTabStop(x + indent, j) - indent;
          else x += CharWidths(ShownFormat(j).ToFontDescription()).widths[cj];
        }
        lineWidth = x;
      }
      break;
    }
    // A line keeps to one style: a change ends it even when there is room left.
    if (more && attributes_->Style(i + 1) != firstStyle) {
      count = i + 1 - start, lineWidth = w;
      break;
    }
    // Other alignments break after the space. With 10 units a character and 50 available, "ab
    // cdefg" notes a break at 3 characters and width 30; the e brings w to 60, so the line keeps
    // those 3.
    if (c == ' ' && !right) haveBreak = true, breakCount = i + 1 - start, breakWidth = w;
    if (!more || c == kParagraphEnd || c == kLineBreak) {
      count = i + 1 - start, lineWidth = w;
      break;
    }
  }
  if (count == 0 && start < length) count = 1;

  // The line's height: the fonts of its characters and the objects that raise it.
  int32_t ascent = 0, descent = 0;
  formatIndex = -1;
  // Takes at least one step, so that an empty line at the end of the text still gets its height
  // from the format ShownFormat clamps to.
  const uint32_t end = std::max(start + count, start + 1);
  for (uint32_t i = start; i < end; ++i) {
    if (i >= length) {
      const FontMetricsInfo& m = CharWidths(ShownFormat(i).ToFontDescription());
      ascent = std::max<int32_t>(ascent, m.ascent), descent = std::max<int32_t>(descent, m.descent);
      break;
    }
    const int32_t index = attributes_->FormatIndex(i);
    if (index != formatIndex) {
      formatIndex = index;
      const FontMetricsInfo& m = CharWidths(ShownFormat(i).ToFontDescription());
      ascent = std::max<int32_t>(ascent, m.ascent), descent = std::max<int32_t>(descent, m.descent);
    }
    if (text[i] == kObjectMark) {
      const ObjectExtent o = ObjectSize(i);
      if (o.raisesAscent && o.height > ascent) ascent = o.height;
    }
  }
  int32_t offset = 0;
  // With 200 available and a line of 150, right alignment gives an offset of 50 and centring gives
  // 25. A line wider than the space gives a negative offset, which is held at 0 below.
  if (alignment == kAlignRight) offset = available - lineWidth;
  else if (alignment == kAlignCentre) offset = (available - lineWidth) / 2;
  line.x = Clamp16(indent + std::max(offset, 0));
  line.ascent = Clamp16(ascent);
  line.descent = Clamp16(descent);
  line.width = Clamp16(lineWidth);
  return count;
}

// Gives line k its new count and passes the difference on to the lines below, so the counts still
// add up to the text length. With counts 5, 3 and 4, a count of 9 for the first line removes the
// second and takes 1 from the third.
void CTextDocument::SetCount(size_t k, uint32_t count, int32_t oldBottom) {
  CTextLine& line = lines_[k];
  if (count == line.count) {
    // The characters stayed but the bottom moved, so the next line has to be placed again; it is
    // marked dirty but not edited.
    if (line.Bottom() != oldBottom && k + 1 < lines_.size()) {
      InvalidateLine(lines_[k + 1]);
      lines_[k + 1].dirty = 1;
    }
    return;
  }
  if (count < line.count) {
    const uint32_t surplus = line.count - count;
    line.count = count;
    if (k + 1 == lines_.size()) lines_.push_back(CTextLine{});
    // Fetched after push_back, which may move the lines in memory.
    CTextLine& next = lines_[k + 1];
    next.count += surplus;
    next.dirty = next.edited = 1;
    return;
  }
  uint32_t needed = count - line.count;
  line.count = count;
  while (needed > 0 && k + 1 < lines_.size()) {
    CTextLine& next = lines_[k + 1];
    if (next.count <= needed) {
      needed -= next.count;
      InvalidateLine(next);
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k + 1));
    } else {
      next.count -= needed;
      next.dirty = next.edited = 1;
      needed = 0;
    }
  }
}

// Each round finds the first dirty line and works down for as long as the next one is dirty too,
// skipping clean lines in between. A change stops spreading once a line's count and bottom come
// out as before.
void CTextDocument::Relayout() {
  if (lines_.empty()) return;
  if (Length() == 0) {
    if (lines_.size() > 1 || lines_[0].count != 0 || lines_[0].dirty) {
      for (const CTextLine& line : lines_) InvalidateLine(line);
      ResetLines();
    }
    return;
  }
  for (;;) {
    size_t k = 0;
    while (k < lines_.size() && !lines_[k].dirty) ++k;
    if (k == lines_.size()) return;
    if (k > 0) {
      // An edit can let text move up, for instance when a long word at the start of a line is
      // shortened, so breaking begins one line earlier.
      --k;
      lines_[k].dirty = 1;
    }
    uint32_t start = LineStart(k);
    while (k < lines_.size() && lines_[k].dirty) {
      if (start >= Length() && k > 0) {
        // Nothing is left for this line and the ones after it.
        for (size_t j = k; j < lines_.size(); ++j) InvalidateLine(lines_[j]);
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k), lines_.end());
        break;
      }
      CTextLine& line = lines_[k];
      const CTextLine old = line;
      const uint32_t count = BreakLine(start, line);
      line.y = Clamp16(k == 0 ? 0 : lines_[k - 1].Bottom() + 1);
      const bool beyond = line.Bottom() >= kLayoutLimit || (k > 0 && lines_[k - 1].beyondLimit);
      // edited covers characters that were replaced while count and rectangle stayed the same. A
      // line that is merely dirty is repainted only if its layout really came out different.
      const bool changed = old.edited || old.beyondLimit != beyond || count != old.count || !(old.Rect() == line.Rect()) ||
                           old.ascent != line.ascent;
      if (changed) InvalidateLine(old);
      if (beyond) {
        // The remaining text is gathered in this one line and the later lines go, so the counts
        // still cover the whole text although layout stops here.
        line.count = Length() - start;
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k + 1), lines_.end());
        line.beyondLimit = 1;
      } else {
        line.beyondLimit = 0;
        SetCount(k, count, old.Bottom());
      }
      // Fetched anew, because SetCount can add or remove lines and the earlier reference may no
      // longer be valid.
      CTextLine& placed = lines_[k];
      if (changed) InvalidateLine(placed);
      const uint32_t last = start + placed.count;
      placed.paragraphEnd =
          last > 0 && last <= Length() && (chars_.Bytes()[last - 1] == kParagraphEnd || chars_.Bytes()[last - 1] == kLineBreak);
      placed.dirty = 0;
      placed.edited = 0;
      if (placed.beyondLimit) return;
      // A line that moved is laid out again, even when its characters stayed.
      if (k + 1 < lines_.size() && !lines_[k + 1].dirty && lines_[k + 1].y != placed.Bottom() + 1)
        lines_[k + 1].dirty = 1;
      start = last;
      ++k;
    }
  }
}

// ---- painting ----

std::vector<PaintRun> CTextDocument::PaintRuns(const TextRect& rect) {
  // Turns the lines that meet rect into runs to draw, each with one font and a start taken from
  // XPositions. Link runs hold plain pointers to entries of links_, so they must be used before
  // those links are removed.
  std::vector<PaintRun> runs;
  uint32_t start = 0;
  // The step adds the count of the line just left, so start stays right after a continue as well.
  for (size_t k = 0; k < lines_.size(); start += lines_[k].count, ++k) {
    const CTextLine& line = lines_[k];
    if (line.beyondLimit || line.y >= rect.bottom) break;
    if (line.Bottom() < rect.top) continue;
    const std::vector<int32_t> xs = XPositions(k);
    // With a view the baseline is in document coordinates; without one it counts from the top of
    // rect. A line at y 40 with ascent 12 and rect.top 30 gives 52 or 22.
    const int32_t baseline = line.y + line.ascent - (view_ ? 0 : rect.top);
    const uint32_t end = std::min(start + line.count, Length());
    for (uint32_t i = start; i < end;) {
      const uint32_t run = attributes_->RunLength(i, end - i);
      const FontDescription font = ShownFormat(i).ToFontDescription();
      for (uint32_t j = i; j < i + run;) {
        int32_t count = static_cast<int32_t>(i + run - j);
        int32_t width = 0;
        const uint8_t* bytes = chars_.NextRun(j, count, width);
        if (count <= 0) break;
        const int32_t x = xs[j - start];
        if (width < 0) {
          const AHyperLink* link = links_.Find(j + 1);
          // A mark whose link is not found paints nothing, but j still moves past it.
          if (link) {
            PaintRun r;
            r.font = font;
            r.x = x;
            r.baseline = baseline;
            r.link = link;
            switch (link->Representation()) {
              case kShownAsText:
                r.kind = PaintRun::kLinkText;
                r.bytes = link->GetText();
                r.underline = link->Followed() ? 4 : 2;
                r.colour = link->GetExtra() == 2 ? 2 : 1;
                break;
              case kShownAsLine: {
                if (link->Type() != kLineLinkType) break;
                const auto* l = static_cast<const CLineLink*>(link);
                r.kind = PaintRun::kLine;
                r.left = l->leftMargin;
                r.right = (view_ ? view_->Width() : layoutWidth_) - l->rightMargin;
                // The middle of the height ObjectSize reserves: with 4 above, a thickness of 2 and
                // 4 below, it lies 5 under the top of the line.
                r.y = line.y + (l->spaceAbove + l->thickness + l->spaceBelow) / 2 - (view_ ? 0 : rect.top);
                r.thickness = l->thickness;
                r.red = l->red, r.green = l->green, r.blue = l->blue;
                break;
              }
              default:
                r.kind = PaintRun::kBitmap;
                break;
            }
            runs.push_back(std::move(r));
          }
        } else if (bytes[0] != kTab) {
          // Paragraph and line ends have no glyph.
          size_t shown = static_cast<size_t>(count);
          while (shown > 0 && (bytes[shown - 1] == kParagraphEnd || bytes[shown - 1] == kLineBreak)) --shown;
          // A run that held nothing but paragraph and line ends is left out altogether.
          if (shown > 0) {
            PaintRun r;
            r.font = font;
            r.x = x;
            r.baseline = baseline;
            r.bytes.assign(reinterpret_cast<const char*>(bytes), shown);
            runs.push_back(std::move(r));
          }
        }
        j += static_cast<uint32_t>(count);
      }
      i += run;
    }
  }
  return runs;
}

}  // namespace zh
