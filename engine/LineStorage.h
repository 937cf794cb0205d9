#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn
{

/** A delay line's circular buffer: a stretch of a LineStorage. */
struct LineBuffer
{
    float* first = nullptr;
    size_t count = 0;

    float* data() const noexcept { return first; }
    size_t size() const noexcept { return count; }
    float& operator[](size_t i) const noexcept { return first[i]; }
    float* begin() const noexcept { return first; }
    float* end() const noexcept { return first + count; }
};

/** Delay lines of one length that are written at one index together (the tank's sixteen, the echoes' two).

    Each in an allocation of its own, lines that long would all start at one offset in their 4 KiB pages, and so
    would their writes: the same cache sets, and addresses that alias one another modulo 4 KiB, which stalls loads
    behind unrelated stores. How badly depends on where the allocator puts them, so the engine's speed would change
    from one run of a host to the next. Here they lie end to end in one allocation, each starting on a cache line
    and 256 bytes further into a page than the one before. */
class LineStorage
{
public:
    LineStorage() = default;
    LineStorage(const LineStorage&) = delete; // lines point into the storage
    LineStorage& operator=(const LineStorage&) = delete;

    /** `lines` lines of `length` samples, all zero. */
    void allocate(size_t lines, size_t length)
    {
        constexpr size_t kPage = 1024, kStagger = 64, kCacheLine = 16; // in floats
        stride = (length + kPage - 1) / kPage * kPage + kStagger;
        lineLength = length;
        storage.assign(lines * stride + kCacheLine, 0.0f);
        const auto misalignment = reinterpret_cast<std::uintptr_t>(storage.data()) / sizeof(float) % kCacheLine;
        firstLine = storage.data() + (misalignment == 0 ? 0 : kCacheLine - misalignment);
    }

    LineBuffer line(size_t i) const noexcept { return {firstLine + i * stride, lineLength}; }

private:
    std::vector<float> storage;
    float* firstLine = nullptr;
    size_t stride = 0, lineLength = 0;
};

} // namespace vorn
