/*
 * Evaluates a curve by wrapping the time into the key range, finding the two keys around it with a
 * binary search, and blending their values and slopes with the cubic Hermite basis. The search
 * needs keys sorted by time: the constructor sorts them and AddKey inserts in order, but code
 * writing the public `keys` has to keep that order itself. The wrap modes matter only for times
 * outside the first and last key.
 */
#include "engine/render/animation_curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times give slope 0 instead of a division by zero; (0, 0) to (2, 10) gives 5.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

// The new key goes after those with an equal time: adding time 1 to keys at 0, 1, 2 returns index
// 2.
int AnimationCurve::AddKey(Keyframe key) {
    auto at =
        std::upper_bound(keys.begin(), keys.end(), key,
                         [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    auto index = at - keys.begin();
    keys.insert(at, key);
    return static_cast<int>(index);
}

namespace {

// Maps `t` into [start, end] by the wrap mode (Clamp leaves it outside; the caller clamps).
float Wrap(float t, float start, float end, WrapMode mode) {
    float length = end - start;
    if (length <= 0) return start;
    switch (mode) {
        case WrapMode::Clamp:
            return std::clamp(t, start, end);
        case WrapMode::Loop: {
            // fmod keeps the sign of its first operand, hence the correction: in [1, 3], 0.5 gives
            // -0.5, then 1.5, and returns 2.5.
            float u = std::fmod(t - start, length);
            if (u < 0) u += length;
            return start + u;
        }
        case WrapMode::PingPong: {
            // One period runs there and back: in [0, 2], time 3 gives u = 3 and returns 4 - 3 = 1.
            float u = std::fmod(t - start, 2 * length);
            if (u < 0) u += 2 * length;
            return start + (u <= length ? u : 2 * length - u);
        }
    }
    return t;
}

}  // namespace

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0;
    if (keys.size() == 1) return keys[0].value;
    const float start = keys.front().time, end = keys.back().time;
    if (time < start)
        time = Wrap(time, start, end, preWrapMode);
    else if (time > end)
        time = Wrap(time, start, end, postWrapMode);
    // The segment holding `time`: the last key at or before it.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    if (next == keys.begin()) return keys.front().value;
    // A time equal to the last key's ends up here, since no key is later.
    if (next == keys.end()) return keys.back().value;
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    // A key with an infinite tangent holds its value (a step).
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
    float s = (time - a.time) / dt, s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are slopes per unit of time while s runs from 0 to 1, so they are scaled by dt.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace engine
