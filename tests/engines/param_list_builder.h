// Parameter lists built in the test: check boxes, numbers and lists with their
// choice blocks, owned by the builder.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "enginemodule/interface/records.h"

namespace zh::test {

// Builds an engine parameter list entry by entry and keeps the memory its raw pointers refer to.
// Check, Number, Choice and Other all go through Add and return the builder for chaining; List
// then points the header at the entries. The list and its pointers are valid only while the
// builder lives.
class ParamListBuilder {
 public:
  ParamListBuilder& Check(const std::string& name, bool ticked) { return Add(name, 1, ticked, ticked, 0, 1); }
  ParamListBuilder& Number(const std::string& name, int32_t value, int32_t min, int32_t max) {
    return Add(name, 2, value, value, min, max);
  }
  // Block layout: count, selected index, then each text as a length byte and its characters
  // without a final zero. "On" and "Off" with 1 selected give 2, 1, 2, O, n, 3, O, f, f, nine
  // bytes. Counts and lengths must fit in a byte.
  ParamListBuilder& Choice(const std::string& name, std::initializer_list<std::string> texts, int selected) {
    auto block = [&] {
      std::vector<uint8_t> b{static_cast<uint8_t>(texts.size()), static_cast<uint8_t>(selected)};
      for (const std::string& t : texts) {
        b.push_back(static_cast<uint8_t>(t.size()));
        b.insert(b.end(), t.begin(), t.end());
      }
      return b;
    };
    // Default and current get separate blocks, so changing the selection in one leaves the other
    // alone.
    blocks_.push_back(block());
    void* def = blocks_.back().data();
    blocks_.push_back(block());
    void* cur = blocks_.back().data();
    Add(name, 5, 0, 0, 0, 0);
    entries_.back().default_value.pointer = def;
    entries_.back().current_value.pointer = cur;
    entries_.back().value_size = static_cast<int32_t>(blocks_.back().size());
    return *this;
  }
  ParamListBuilder& Other(const std::string& name) { return Add(name, 3, 0, 0, 0, 0); }

  // The count is taken at the time of the call, so call it again after adding entries.
  eng::ParameterList* List() {
    list_.header.size = sizeof(eng::ParameterList);
    list_.count = static_cast<uint32_t>(entries_.size());
    list_.entries = entries_.data();
    return &list_;
  }
  eng::ParameterEntry& Entry(size_t i) { return entries_[i]; }
  // Reads the block's second byte, so the entry must come from Choice.
  int Selected(size_t i) const { return static_cast<const uint8_t*>(entries_[i].current_value.pointer)[1]; }

 private:
  ParamListBuilder& Add(const std::string& name, int32_t type, int32_t def, int32_t cur, int32_t min, int32_t max) {
    names_.push_back(name);
    eng::ParameterEntry e{};
    e.size = sizeof(eng::ParameterEntry);
    e.type = type;
    e.name = names_.back().c_str();
    // The length includes the terminating zero.
    e.name_length = static_cast<int32_t>(name.size() + 1);
    e.default_value.value = def;
    e.current_value.value = cur;
    e.minimum = min;
    e.maximum = max;
    // This holds for up to 64 entries; a 65th would reallocate.
    entries_.reserve(64);  // entries must not move once List() handed them out
    entries_.push_back(e);
    return *this;
  }

  // Deques, because push_back leaves existing elements in place and the entries point into them.
  std::deque<std::string> names_;
  std::deque<std::vector<uint8_t>> blocks_;
  std::vector<eng::ParameterEntry> entries_;
  eng::ParameterList list_{};
};

}  // namespace zh::test
