// The 640 x 480 picture the program draws: palette indices plus what colour 0 shows as.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace bookshop {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// The frame's storage comes zeroed from calloc, whose large blocks are fresh pages of the
// system that stay untouched until drawn on: a frame that nobody draws costs no memory. The
// zero bytes are its elements' first values, so they are not written again; that holds for a
// buffer sized once, as the frame's is (capacity reused after a shrink would keep old bytes).
template <typename T>
struct FreshZeroAllocator {
    using value_type = T;
    FreshZeroAllocator() = default;
    template <typename U>
    explicit FreshZeroAllocator(const FreshZeroAllocator<U>&) {}

    T* allocate(std::size_t count) {
        if (void* memory = std::calloc(count, sizeof(T))) {
            return static_cast<T*>(memory);
        }
        throw std::bad_alloc();
    }
    void deallocate(T* memory, std::size_t) { std::free(memory); }
    // A value-initialised element is the zero already there.
    template <typename U>
    void construct(U*) noexcept {}
    template <typename U, typename First, typename... Rest>
    void construct(U* at, First&& first, Rest&&... rest) {
        ::new (static_cast<void*>(at)) U(std::forward<First>(first), std::forward<Rest>(rest)...);
    }
    bool operator==(const FreshZeroAllocator&) const { return true; }
};

struct Frame {
    using Pixels = std::vector<std::uint8_t, FreshZeroAllocator<std::uint8_t>>;
    // Indices stay indices: colour 0 is mapped to `background` only when shown or saved.
    Pixels pixels = Pixels(kScreenWidth * kScreenHeight);
    int background = 0;

    std::uint8_t& at(int x, int y) { return pixels[y * kScreenWidth + x]; }
    std::uint8_t at(int x, int y) const { return pixels[y * kScreenWidth + x]; }
};

}  // namespace bookshop
