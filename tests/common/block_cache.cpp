// The test programs' operator new and delete keep freed blocks of a guest RAM's size for the
// next allocation of that size. Nearly every test builds a fresh Context, and under
// AddressSanitizer each of its 8.5 MiB of RAM is otherwise mapped anew and faulted in page by
// page, which costs more than most tests themselves. Every other size goes straight to malloc.
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>

#include "runtime/context.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_BLOCK_CACHE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VT_BLOCK_CACHE_ASAN 1
#endif
#if defined(VT_BLOCK_CACHE_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Blocks of exactly these sizes are kept; a test holds a few Contexts at most.
constexpr std::size_t kKeptSizes[] = {vt::kSramSize, vt::kDramSize};
constexpr int kKeptPerSize = 8;

struct Shelf {
  void* blocks[kKeptPerSize] = {};
  int count = 0;
};

std::mutex g_lock;
Shelf g_shelves[std::size(kKeptSizes)];

Shelf* shelf_for(std::size_t size) {
  for (std::size_t k = 0; k < std::size(kKeptSizes); ++k) {
    if (kKeptSizes[k] == size) return &g_shelves[k];
  }
  return nullptr;
}

void* allocate(std::size_t size) {
  if (Shelf* shelf = shelf_for(size)) {
    const std::lock_guard<std::mutex> hold(g_lock);
    if (shelf->count > 0) return shelf->blocks[--shelf->count];
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void release(void* block, std::size_t size) {
  if (block == nullptr) return;
  if (Shelf* shelf = shelf_for(size)) {
    const std::lock_guard<std::mutex> hold(g_lock);
    if (shelf->count < kKeptPerSize) {
#if defined(VT_BLOCK_CACHE_ASAN)
      // The next owner gets the block as malloc gives one: whatever its last owner left marked
      // (libc++ marks a vector's spare capacity as unusable) is cleared.
      ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
      shelf->blocks[shelf->count++] = block;
      return;
    }
  }
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Only the sized forms know a block's size; an unsized delete frees it.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t size) noexcept { release(block, size); }
void operator delete[](void* block, std::size_t size) noexcept { release(block, size); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
