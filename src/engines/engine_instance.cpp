/*
 * Drives one engine module through the host: requests leave through Post, and reports come back
 * through HandleReport, which updates the fields that the getters return. The constructor fills a
 * slot record, Start hands it over, and requests are refused until a report names the host thread.
 * Searches asked before the host names its buffers wait in pending_, and StoreStatus posts them.
 * searchesOut_ and searchHandlers_ change together, one entry per search, so that reports reach
 * the client that asked.
 */
#include "engines/engine_instance.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

#include "shell/message_ids.h"
#include "core/toolbox/id_counter.h"
#include "core/toolbox/system_probe.h"
#include "enginemodule/host/engine_host.h"
#include "engines/slot_records.h"

namespace zh {
namespace {

constexpr uint32_t kEndgameOptions = 16;
constexpr uint32_t kSmallOptionValue = 15;
constexpr uint32_t kPlayingEngineBit = 0x10;
constexpr int32_t kTextKind = 3;

// The id of the calling thread. The constructor writes it into the slot record as gui_thread, so
// an instance has to be created on the GUI thread.
int32_t GuiThreadId() { return static_cast<int32_t>(gettid()); }

RequestTap gRequestTap = nullptr;

}  // namespace

void SetRequestTap(RequestTap tap) { gRequestTap = tap; }

uint64_t PhysicalMemoryKb() {
  MemoryStatus memory;
  if (!CurrentSystemProbe().Memory(memory)) return 0;
  return memory.totalPhysical / 1024;
}

// Whole hundreds and the remainder are taken apart so that little is lost to rounding: 1050 KB
// gives 10 * 80 + 50 * 80 / 100 = 840. A result under 64, as from 50 KB, is raised to 64.
int32_t HashCapKb(uint64_t physicalKb) {
  // In 64 bits: 80 % of 32 GiB no longer fits the 32-bit product.
  const uint64_t cap = physicalKb / 100 * 80 + physicalKb % 100 * 80 / 100;
  // The cap is limited before the cast, since a very large memory would not fit the signed 32-bit
  // result.
  const auto limit = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  return std::max<int32_t>(EngineInstance::kMinHashKb, static_cast<int32_t>(std::min(cap, limit)));
}

EngineInstance::EngineInstance(int32_t window, std::string_view path, int32_t hashKb, int32_t kind)
    : id_(0), window_(window), hashKb_(hashKb), wantedHashKb_(hashKb), kind_(kind), path_(path) {
  // Without a memory figure there is nothing to cap against.
  if (const uint64_t physicalKb = PhysicalMemoryKb(); physicalKb != 0) {
    const int32_t cap = HashCapKb(physicalKb);
    if (wantedHashKb_ > cap) hashKb_ = wantedHashKb_ = cap;
  }

  // Without a slot the id stays 0 and slot_ null; Start and the destructor both test for that.
  slot_ = SlotRecords::Take();
  if (slot_ == nullptr) {
    status_ = kEngineNoSlot;
    return;
  }
  id_ = EngineIds().Draw();

  std::error_code ec;
  // The length test also bounds the memcpy into the record below. With an error code given, a path
  // that cannot be examined counts as no file instead of throwing.
  if (path.size() > kMaxText || !std::filesystem::is_regular_file(std::filesystem::path(path_), ec)) {
    status_ = kEngineNoFile;
    return;
  }

  eng::EngineSlotRecord& r = *slot_;
  std::memset(r.path, 0, sizeof(r.path));
  std::memcpy(r.path, path.data(), path.size());
  r.size = sizeof(eng::EngineSlotRecord);
  r.zero4 = 0;
  r.engine_id = id_;
  r.sink_token = window_;
  r.gui_thread = GuiThreadId();
  r.hash_kb = hashKb;  // as asked, not capped
  r.reserved24 = 0;
  r.kind = kind_;
  r.zero36 = 0;
}

EngineInstance::~EngineInstance() {
  // PostExit sets exitPosted_ only when the request went out, so an earlier attempt that failed is
  // made again here.
  if (!exitPosted_) PostExit();
  if (slot_ != nullptr) SlotRecords::DropUse(slot_);
  Func11(&parameters_);
}

void EngineInstance::Start() {
  if (status_ < 0 || slot_ == nullptr) return;
  // A further use for the host, taken before the hand-over: the destructor drops one use, and the
  // record must outlast the instance while the host still works with it.
  SlotRecords::AddUse(slot_);
  hostRunning_ = true;
  Func4(slot_);
}

// The host thread id, the name, the logos and the parameters stay. PostExit relies on this: it
// resets first and can still post, because hostThread_ is kept.
void EngineInstance::Reset() {
  status_ = kEngineReset;
  hostBuffers_ = false;
  pending_.clear();
  searchesOut_ = 0;
  searchHandlers_.clear();
  handlers = EngineHandlers{};
}

bool EngineInstance::Post(int32_t request, intptr_t param) {
  if (hostThread_ == 0 || Func2(request) == 0) return false;
  // The tap sees the request before it is posted, thus also one that the host then fails to take.
  if (gRequestTap != nullptr) gRequestTap(id_, request, param);
  const bool posted = enginehost::PostRequest(hostThread_, request, id_, param);
  std::this_thread::yield();
  return posted;
}

void EngineInstance::PostExit() {
  Reset();
  if (Post(eng::kRequestExit)) exitPosted_ = true;
}

void EngineInstance::PostStop() {
  // A stop of a search that waits for the buffers follows it: the search still ends
  // with its report, as every search posted does.
  if (!pending_.empty()) {
    pending_.push_back(nullptr);
    return;
  }
  Post(eng::kRequestStop);
}
void EngineInstance::PostNextBest() { Post(eng::kRequestNextBest); }
void EngineInstance::PostPonderHit() { Post(eng::kRequestPonderHit); }
void EngineInstance::PostNewGame() { Post(eng::kRequestNewGame); }

bool EngineInstance::PostSearch(const eng::PositionBlock* block, const EngineHandlers* asker) {
  if (block == nullptr) return false;
  // A module that has not yet named its buffers gets the search when it does: a search
  // asked of an engine in its first moments would otherwise never be answered.
  if (!hostBuffers_) {
    auto copy = std::make_unique<eng::PositionBlock>(*block);
    // The caller's block need not live until the buffers are named, so the search waits as a copy,
    // already stamped with this engine's id.
    copy->header.engine_id = id_;
    pending_.push_back(std::move(copy));
    ++searchesOut_;
    searchHandlers_.push_back(asker != nullptr ? *asker : handlers);
    return true;
  }
  if (hostThread_ == 0) return false;
  // The host copies the block when the request is posted.
  if (!position_) position_ = std::make_unique<eng::PositionBlock>();
  *position_ = *block;
  position_->header.engine_id = id_;
  if (!Post(eng::kRequestSearch, reinterpret_cast<intptr_t>(position_.get()))) return false;
  // Counted only once the post has succeeded, so a refused search leaves no entry waiting for an
  // end. The handlers are stored by value: binding others later does not redirect this search.
  ++searchesOut_;
  searchHandlers_.push_back(asker != nullptr ? *asker : handlers);
  return true;
}

void EngineInstance::ForgetClient(const EngineHandlers& client) {
  // A client is recognised by its searchDone link. An unset link would match any other client
  // without one, so such a call does nothing.
  if (!client.searchDone.IsSet()) return;
  // The entries are blanked, not erased: the end of each search still removes the front entry, and
  // a missing one would shift the later searches to the wrong clients.
  for (EngineHandlers& search : searchHandlers_)
    if (search.searchDone == client.searchDone) search = EngineHandlers{};
  if (handlers.searchDone == client.searchDone) handlers = EngineHandlers{};
}

void EngineInstance::PostText(std::string_view text) {
  // Unlike a search, a text asked before the buffers are named is dropped, not kept for later.
  if (hostThread_ == 0 || !hostBuffers_) return;
  if (!text_) text_ = std::make_unique<eng::TextBlock>();
  *text_ = eng::TextBlock{};
  // Text beyond kMaxText characters is cut off; the block was cleared just before, so nothing of
  // an earlier, longer text remains behind it.
  const size_t n = std::min(text.size(), kMaxText);
  std::memcpy(text_->text, text.data(), n);
  text_->header.size = sizeof(eng::TextBlock);
  text_->header.engine_id = id_;
  text_->kind = kTextKind;
  Post(eng::kRequestText, reinterpret_cast<intptr_t>(text_.get()));
}

void EngineInstance::PostHashSize(int32_t kb) {
  // The comparison is with the size in use, which changes only when the host reports it. With 4096
  // in use, asking for 8192 sets WantedHashKb to 8192 while HashKb stays 4096 until the report.
  if (IsEndgameEngine() || kb == hashKb_) return;
  wantedHashKb_ = kb;
  Post(eng::kRequestHashSize, kb);
}

void EngineInstance::PostParameters(const eng::ParameterList* list) {
  // The old list is freed before the new one is copied, so `list` must not be the instance's own.
  // What is posted is the instance's copy, and the caller may free its list afterwards.
  Func11(&parameters_);
  Func12(&parameters_, list);
  if (parameters_ != nullptr) Post(eng::kRequestParameters, reinterpret_cast<intptr_t>(parameters_));
}

const std::string& EngineInstance::GetName() {
  // The answer arrives later as a report, so the first call returns an empty name and the caller
  // has to ask again. Each call made while the name is empty posts another request; the questions
  // below work the same way.
  if (name_.empty()) Post(eng::kRequestName);
  return name_;
}

const std::string& EngineInstance::GetAuthor() {
  if (author_.empty()) Post(eng::kRequestAuthor);
  return author_;
}

uint32_t EngineInstance::GetOptions() {
  if (IsEndgameEngine()) return kEndgameOptions;
  // 0 stands for options not yet told. An endgame engine gets its fixed value above without a
  // request.
  if (options_ == 0) Post(eng::kRequestInfo);
  return options_;
}

bool EngineInstance::HasOptions() {
  if (options_ != 0) return true;
  Post(eng::kRequestInfo);
  return false;
}

int32_t EngineInstance::GetRating() {
  if (IsEndgameEngine()) return 0;
  // -1 means that no rating has been reported; until one is, the caller gets 2400, and HasRating
  // tells the two cases apart.
  if (rating_ != -1) return rating_;
  Post(eng::kRequestInfo);
  return kDefaultRating;
}

bool EngineInstance::HasRating() {
  if (rating_ != -1) return true;
  Post(eng::kRequestInfo);
  return false;
}

bool EngineInstance::HasKind() {
  if (endgameTable_ != -1) return true;
  Post(eng::kRequestInfo);
  return false;
}

void EngineInstance::SetHostThread(const void* block) {
  // A null block forgets the thread, after which Post refuses requests.
  hostThread_ = block ? static_cast<const eng::HostThreadBlock*>(block)->host_thread : 0;
}

void EngineInstance::AddHostGoneObserver(CallbackLink observer) {
  if (observer.IsSet()) hostGoneObservers_.push_back(observer);
}

void EngineInstance::RemoveHostGoneObserver(CallbackLink observer) {
  std::erase(hostGoneObservers_, observer);
}

void EngineInstance::StoreStatus(const eng::StatusBlock& block) {
  hostBuffers_ = block.position_buffer != nullptr && block.text_buffer != nullptr;
  if (hostBuffers_ && !pending_.empty()) {
    std::vector<std::unique_ptr<eng::PositionBlock>> pending = std::move(pending_);
    pending_.clear();
    // Every search outstanding waited here: the n-th of them is the n-th outstanding.
    size_t asked = 0;
    // Posts in the order asked, stops included. `asked` counts the searches that went out and is
    // thus the index of the current one's handlers. If A and B wait and A fails, searchesOut_
    // falls from 2 to 1, entry 0 is erased, and B becomes entry 0.
    for (auto& search : pending) {
      if (search == nullptr) {
        Post(eng::kRequestStop);
      } else {
        position_ = std::move(search);
        if (Post(eng::kRequestSearch, reinterpret_cast<intptr_t>(position_.get()))) {
          ++asked;
        } else {
          --searchesOut_;
          if (asked < searchHandlers_.size()) searchHandlers_.erase(searchHandlers_.begin() + static_cast<std::ptrdiff_t>(asked));
        }
      }
    }
  }
  uint32_t options = static_cast<uint32_t>(block.options);
  // Values 1 to 15 gain 16, so 3 becomes 19, while 0 and values from 16 up stay as they are. A
  // reported 0 therefore still reads as not told.
  if (options >= 1 && options <= kSmallOptionValue) options += kPlayingEngineBit;
  options_ = options;
  rating_ = static_cast<int16_t>(block.rating);
  hashKb_ = block.hash_kb;
  kind_ = block.kind;
  endgameTable_ = block.endgame_table;
  // An endgame engine's rating is set to 0, whatever was reported, so that it does not stay at the
  // -1 that HasRating and InfoAnswered take for a missing answer.
  if (endgameTable_ > 0) rating_ = 0;
}

void EngineInstance::StoreLogos(const eng::LogoBlock& block) {
  // The host frees its images when the engine's thread ends, while the instance may
  // stay: keep copies. Each image is checked before it is read.
  const int32_t n = std::clamp(block.count - 1, 0, 2);
  // The number of images is one less than the block's count, held to the two places here: a count
  // of 3 gives two images, a count of 1 none.
  for (int i = 0; i < n; ++i) {
    const eng::ImageHeader* image = block.logos[i];
    logos_[i] = LogoImage{};
    if (image == nullptr || image->width <= 0 || image->height <= 0 ||
        image->width > enginehost::kMaxLogoSide || image->height > enginehost::kMaxLogoSide)
      continue;
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    // The stated size must be the header plus four bytes a pixel, 4096 bytes for 32 by 32;
    // otherwise the copy could read past the image. A rejected logo stays empty.
    if (image->size != static_cast<int32_t>(sizeof(eng::ImageHeader) + 4 * count)) continue;
    const uint32_t* pixels = eng::ImagePixels(image);
    logos_[i] = LogoImage{image->width, image->height, std::vector<uint32_t>(pixels, pixels + count)};
  }
}

// The reports with Copy in their name, except the search start, are copied into members first, and
// the handler gets the member. Its content lasts until the next report of that kind. The plain
// ones pass the host's block straight on.
void EngineInstance::HandleReport(int32_t code, const void* block) {
  switch (code) {
    case eng::kReportHostThread:
      SetHostThread(block);
      break;
    case eng::kReportName:
    case eng::kReportAuthor: {
      // strnlen stops at kMaxText when no terminating zero is found. The answered flag is set for
      // an empty text too, so InfoAnswered can hold while GetName still returns nothing.
      const char* text = static_cast<const eng::TextBlock*>(block)->text;
      (code == eng::kReportName ? name_ : author_).assign(text, strnlen(text, kMaxText));
      (code == eng::kReportName ? nameAnswered_ : authorAnswered_) = true;
      break;
    }
    case eng::kReportStatus:
      StoreStatus(*static_cast<const eng::StatusBlock*>(block));
      break;
    case eng::kReportHashChanged:
      hashKb_ = static_cast<const eng::StatusBlock*>(block)->hash_kb;
      break;
    case eng::kReportLogos:
      StoreLogos(*static_cast<const eng::LogoBlock*>(block));
      break;
    case eng::kReportCopyMainLine:
      if (!mainLineCopy_) mainLineCopy_ = std::make_unique<eng::MainLineBlock>();
      Func22(mainLineCopy_.get(), static_cast<const eng::MainLineBlock*>(block));
      Call(SearchHandlers().mainLine, mainLineCopy_.get());
      break;
    case eng::kReportCopySearchStarted:
      Call(SearchHandlers().searchStarted, block);
      break;
    case eng::kReportCopyCurrentMove:
      Func23(&currentMoveCopy_, static_cast<const eng::CurrentMoveBlock*>(block));
      Call(SearchHandlers().currentMove, &currentMoveCopy_);
      break;
    case eng::kReportCopyDepth:
      Func24(&depthCopy_, static_cast<const eng::DepthBlock*>(block));
      Call(SearchHandlers().depth, &depthCopy_);
      break;
    case eng::kReportCopyNodes:
      Func25(&nodesCopy_, static_cast<const eng::NodesBlock*>(block));
      Call(SearchHandlers().nodes, &nodesCopy_);
      break;
    case eng::kReportCopyHash:
      Func26(&hashCopy_, static_cast<const eng::HashBlock*>(block));
      Call(SearchHandlers().hashUsage, &hashCopy_);
      break;
    case eng::kReportText: {
      const char* text = static_cast<const char*>(block);
      DumpText(DisplayName() + ": " + std::string(text, strnlen(text, kMaxText)));
      break;
    }
    case eng::kReportParameters:
      // The engine's list becomes the instance's copy, which is then posted back. From here on
      // Parameters() can be non-null, which EngineSpec::SendParams needs.
      Func11(&parameters_);
      Func12(&parameters_, static_cast<const eng::ParameterList*>(block));
      if (parameters_ != nullptr) Post(eng::kRequestParameters, reinterpret_cast<intptr_t>(parameters_));
      break;
    case eng::kReportMainLine: Call(SearchHandlers().mainLine, block); break;
    case eng::kReportSearchStarted: Call(SearchHandlers().searchStarted, block); break;
    case eng::kReportCurrentMove: Call(SearchHandlers().currentMove, block); break;
    case eng::kReportNodes: Call(SearchHandlers().nodes, block); break;
    case eng::kReportDepth: Call(SearchHandlers().depth, block); break;
    case eng::kReportHash: Call(SearchHandlers().hashUsage, block); break;
    case eng::kReportSearchDone: {
      // The end goes to the client that asked for the search, which counts it.
      const EngineHandlers asker = SearchHandlers();
      // Count and queue are updated before the call, so a client that starts its next search from
      // searchDone no longer finds this one outstanding. The count is held at 0 because Reset may
      // have cleared it before a late report comes in.
      searchesOut_ = std::max(searchesOut_ - 1, 0);
      if (!searchHandlers_.empty()) searchHandlers_.pop_front();
      Call(asker.searchDone, block);
      break;
    }
    case eng::kReportStartResult: {
      const int32_t code348 = static_cast<const eng::StartResultBlock*>(block)->code;
      if (code348 != 0) {
        errorCode_ = code348;
        status_ = kEngineStartFailed;
      }
      // Set after a failure as well, and before the handler runs, so the handler can already read
      // the status and the error code. It goes to the bound handlers, since a start belongs to no
      // search.
      startResultReceived_ = true;
      Call(handlers.startResult, nullptr);
      break;
    }
    default:
      break;
  }
}

std::string EngineInstance::DisplayName() const {
  // Does not ask the engine for a missing name, as GetName would; the module's file name stands
  // in.
  if (!name_.empty()) return name_;
  return std::filesystem::path(path_).filename().string();
}

// Whether the end was unasked is worked out first, because Reset changes the status it depends on.
// Clients waiting for a search get no searchDone call; they learn of the end through the
// observers, who are told before Reset.
void EngineInstance::OnHostGone() {
  // An engine that ends while the program closes was asked to, whether or not its
  // exit request could still be posted.
  const bool unasked = !exitPosted_ && startResultReceived_ && errorCode_ == 0 && status_ == kEngineReady &&
                       ApplicationFlags().quitRequested == 0;
  hostRunning_ = false;
  hostGone_ = true;
  // The searches went with the host: none of them will end.
  searchesOut_ = 0;
  searchHandlers_.clear();
  if (unasked && !stoppedShown_) {
    stoppedShown_ = true;
    ErrorBox(GetMessageText(msg::M_ENGINE_STOPPED) + " " + DisplayName());
  }
  // Copied first: an observer may remove itself.
  const std::vector<CallbackLink> observers = hostGoneObservers_;
  for (const CallbackLink& observer : observers) observer.Call(id_);
  Reset();
}

void EngineInstance::ReportNoAnswer() {
  if (noAnswerShown_) return;
  // Set before the box is shown, so that a call arriving while it is open returns at once.
  noAnswerShown_ = true;
  ErrorBox(GetMessageText(msg::M_ENGINE_NO_ANSWER) + " " + DisplayName());
}

const EngineLogo& EngineInstance::GetLogo(int kind, int64_t colourCount) {
  // Kind 2 uses the second place and any other kind the first. The returned reference is to this
  // cache, so a later call with another colour count changes what it refers to.
  CachedLogo& cache = cachedLogos_[kind == 2 ? 1 : 0];
  if (!cache.valid || cache.colourCount != colourCount) {
    cache.logo = ChooseEngineLogo(kind, GetName(), colourCount, logos_[kind == 2 ? 1 : 0]);
    cache.colourCount = colourCount;
    cache.valid = startResultReceived_;  // built before the start result: build again next time
  }
  return cache.logo;
}

}  // namespace zh
