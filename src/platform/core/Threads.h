#pragma once
// Whether this build can start threads. The browser build without them does the workers' work
// on the main thread, where it is first needed. It must not even try std::async there: the C++
// library's failed start waits for ever on the result that will never come.

namespace jw {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kWorkerThreads = false;
#else
inline constexpr bool kWorkerThreads = true;
#endif

} // namespace jw
