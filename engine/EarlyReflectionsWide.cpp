// The early reflections eight samples to a register, for processors with AVX2: lane by lane the operations of
// VornDsp::earlyTaps, in the same order, so both give the same results bit for bit.
#include "engine/WideLanes.h"

#if VORN_WIDE_LANES

namespace vorn
{

namespace
{
using namespace wide;

// Adds each of `taps` taps into `left` and `right` over `rounded` samples, eight at a time, where
// `write` holds each sample's write index as a float. `rounded` must be a multiple of eight, and
// `write`, `left` and `right` must be 32-byte aligned for the aligned loads and stores.
VORN_AVX2 void sumTaps(const float* delays, const float* gains, const float* cosPans, const float* sinPans, int taps,
                       const float* line, int n, const float* write, int rounded, float* left, float* right) noexcept
{
    const F8 size = splat8(static_cast<float>(n));
    const I8 ns = _mm256_set1_epi32(n), steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const F8 one = splat8(1.0f), zero = _mm256_setzero_ps();
    for (int i = 0; i < taps; ++i)
    {
        const F8 delay = splat8(delays[i]), gain = splat8(gains[i]);
        const F8 cosPan = splat8(cosPans[i]), sinPan = splat8(sinPans[i]);
        for (int j = 0; j < rounded; j += 8)
        {
            F8 p = _mm256_sub_ps(_mm256_load_ps(write + j), delay);
            // A negative read position wraps by the line length: with write 3, delay 10.5 and n
            // 100, p is -7.5 and becomes 92.5.
            p = selectIf(_mm256_cmp_ps(p, zero, _CMP_LT_OQ), _mm256_add_ps(p, size), p);
            const I8 whole = _mm256_cvttps_epi32(p); // p is not negative: truncation is the floor
            const F8 t = _mm256_sub_ps(p, _mm256_cvtepi32_ps(whole));
            // Adding the length to a tiny negative position can round up to exactly n, so any
            // index above n - 1 drops by n and lands on 0.
            const I8 wraps = _mm256_cmpgt_epi32(whole, _mm256_set1_epi32(n - 1));
            const I8 k = _mm256_sub_epi32(whole, _mm256_and_si256(wraps, ns));
            const int first = _mm256_cvtsi256_si32(k);
            const I8 adjacent = _mm256_cmpeq_epi32(k, _mm256_add_epi32(_mm256_set1_epi32(first), steps));
            F8 older, newer;
            // The two unaligned loads are used only when all eight indices run on from `first` and
            // index first + 8 still lies inside the line. Otherwise each lane reads on its own,
            // and its next index wraps to 0 at the line's end.
            if (_mm256_movemask_ps(_mm256_castsi256_ps(adjacent)) == 0xff && first + 8 < n)
            {
                older = _mm256_loadu_ps(line + first);
                newer = _mm256_loadu_ps(line + first + 1);
            }
            else
            {
                alignas(32) int index[8];
                alignas(32) float a[8], b[8];
                _mm256_store_si256(reinterpret_cast<I8*>(index), k);
                for (int lane = 0; lane < 8; ++lane)
                {
                    a[lane] = line[index[lane]];
                    b[lane] = line[index[lane] + 1 < n ? index[lane] + 1 : 0];
                }
                older = _mm256_load_ps(a);
                newer = _mm256_load_ps(b);
            }
            // Linear interpolation scaled by the tap gain: with t 0.25, a lane takes 0.75 of
            // `older` and 0.25 of `newer`.
            const F8 v = _mm256_mul_ps(
                gain, _mm256_add_ps(_mm256_mul_ps(older, _mm256_sub_ps(one, t)), _mm256_mul_ps(newer, t)));
            // The taps accumulate into what `left` and `right` already hold, so the caller must
            // zero them first.
            _mm256_store_ps(left + j, _mm256_add_ps(_mm256_load_ps(left + j), _mm256_mul_ps(v, cosPan)));
            _mm256_store_ps(right + j, _mm256_add_ps(_mm256_load_ps(right + j), _mm256_mul_ps(v, sinPan)));
        }
    }
}
} // namespace

void VornDsp::earlyTapsWide(const ErPatternAtRate& pattern, int i, const float* line, int n, const float* write,
                            int rounded, float* left, float* right) noexcept
{
    const auto tap = static_cast<size_t>(i);
    // Offsetting every array by the tap number with a count of one sums tap i alone.
    sumTaps(pattern.delaySamples.data() + tap, pattern.gain.data() + tap, pattern.cosPan.data() + tap,
            pattern.sinPan.data() + tap, 1, line, n, write, rounded, left, right);
}

} // namespace vorn

#else

namespace vorn
{
void VornDsp::earlyTapsWide(const ErPatternAtRate& pattern, int i, const float* line, int n, const float* write,
                            int rounded, float* left, float* right) noexcept
{
    // Without wide lanes, the four-lane path does the work.
    earlyTaps(pattern, i, line, n, write, rounded, left, right);
}
} // namespace vorn
#endif
