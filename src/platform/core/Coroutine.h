// The coroutine support library under one name, `coro`: the standard <coroutine>
// where the library has it, else the Coroutines TS header that older libc++ builds
// (the WebAssembly toolchain's) ship in its place, with the same types.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace horror::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace horror::coro
#else
#include <experimental/coroutine>
namespace horror::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace horror::coro
#endif
