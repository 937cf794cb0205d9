#pragma once

#include "engine/LaneMath.h"

#include <cmath>
#include <vector>

namespace vorn
{

/** The index d samples behind write in a circular buffer of n, for 0 <= write < n and 0 <= d <= n: the
    same as (write + n - d) mod n, without an integer division. */
inline int indexBehind(int write, int d, int n) noexcept
{
    const int i = write - d;
    return i < 0 ? i + n : i;
}

/** Where a fractional read lands in a circular buffer of n samples: four neighbour indices and the
    fraction. Positions wrap by fmod; one within a buffer length of the range needs no fmod, whose result
    would be the position itself. A non-finite position reads at 0 instead of indexing at random. */
struct ReadPoint
{
    int im1, i0, ip1, ip2;
    float t;
};

inline ReadPoint locate(int n, float position) noexcept
{
    const auto size = static_cast<float>(n);
    float p = position;
    if (!(p >= 0.0f && p < size))
    {
        if (p < 0.0f && p > -size)
            p = p + size;
        else
        {
            p = std::fmod(p, size);
            if (p < 0.0f)
                p = p + size;
            if (!std::isfinite(p))
                p = 0.0f;
        }
    }
    // p is not negative here, so truncation is the floor.
    int i = static_cast<int>(p);
    const auto whole = static_cast<float>(i);
    if (i >= n)
        i -= n;
    if (i < 0)
        i += n;
    ReadPoint r;
    r.i0 = i;
    r.im1 = i == 0 ? n - 1 : i - 1;
    r.ip1 = i + 1 < n ? i + 1 : 0;
    r.ip2 = i + 2 < n ? i + 2 : (i + 2) % n;
    r.t = p - whole;
    return r;
}

inline float linearRead(const float* data, int n, float position) noexcept
{
    const auto r = locate(n, position);
    return data[r.i0] * (1.0f - r.t) + data[r.ip1] * r.t;
}

inline float cubicRead(const float* data, int n, float position) noexcept
{
    const auto r = locate(n, position);
    const float ym1 = data[r.im1], y0 = data[r.i0], y1 = data[r.ip1], y2 = data[r.ip2];
    const float a0 = y2 - y1 - ym1 + y0;
    const float a1 = ym1 - y0 - a0;
    const float a2 = y1 - ym1;
    return ((a0 * r.t + a1) * r.t + a2) * r.t + y0;
}

/** Third-order Lagrange interpolation through the points -1, 0, 1, 2. */
inline float lagrangeRead(const float* data, int n, float position) noexcept
{
    const auto r = locate(n, position);
    const float t = r.t;
    const float cm1 = -t * (t - 1.0f) * (t - 2.0f) / 6.0f;
    const float c0 = (t + 1.0f) * (t - 1.0f) * (t - 2.0f) / 2.0f;
    const float c1 = -(t + 1.0f) * t * (t - 2.0f) / 2.0f;
    const float c2 = (t + 1.0f) * t * (t - 1.0f) / 6.0f;
    return cm1 * data[r.im1] + c0 * data[r.i0] + c1 * data[r.ip1] + c2 * data[r.ip2];
}

inline float linearRead(const std::vector<float>& buffer, float position) noexcept
{
    return linearRead(buffer.data(), static_cast<int>(buffer.size()), position);
}

inline float cubicRead(const std::vector<float>& buffer, float position) noexcept
{
    return cubicRead(buffer.data(), static_cast<int>(buffer.size()), position);
}

inline float lagrangeRead(const std::vector<float>& buffer, float position) noexcept
{
    return lagrangeRead(buffer.data(), static_cast<int>(buffer.size()), position);
}

/** A fractional read's four neighbours (y[-1], y[0], y[1], y[2]) and fraction, in four lanes. */
struct Neighbours4
{
    lanes::Float4 ym1, y0, y1, y2, t;
};

/** Each lane's read as locate() finds it, lane k reading data[k]: the way for positions that the four-lane
    index arithmetic does not take (beyond a buffer length outside the range, or not a number). */
inline Neighbours4 locateEach(const float* const (&data)[4], int n, lanes::Float4 position) noexcept
{
    Neighbours4 r;
    for (int k = 0; k < 4; ++k)
    {
        const auto point = locate(n, position[k]);
        r.t[k] = point.t;
        r.ym1[k] = data[k][point.im1];
        r.y0[k] = data[k][point.i0];
        r.y1[k] = data[k][point.ip1];
        r.y2[k] = data[k][point.ip2];
    }
    return r;
}

} // namespace vorn
