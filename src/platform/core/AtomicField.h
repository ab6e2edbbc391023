// Scene-visible flags that worker threads publish: a std::atomic<bool> field reads
// and writes like a bool in scene files and `expect field`, with acquire loads and
// release stores, so a flag set by a database continuation can be registered.
#pragma once

#include <atomic>

#include "platform/core/Registry.h"

namespace horror {

template <>
struct FieldCodec<std::atomic<bool>> {
  static ReadResult read(const json& j, std::atomic<bool>& out, LoadContext&) {
    if (!j.is_boolean()) return std::string("expected bool, got ") + j.type_name();
    out.store(j.get<bool>(), std::memory_order_release);
    return {};
  }
  static json write(const std::atomic<bool>& v) { return v.load(std::memory_order_acquire); }
  static std::string name() { return "bool"; }
};

}  // namespace horror
