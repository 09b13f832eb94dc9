// What the UI keeps between frames instead of recomputing it: each RectTransform's frame, the
// canvases' draw list and the pointer's last hit. Every input of those lives either in the tree
// (Transform::Revision counts its changes), in the screen size, or in a UI field declared as a
// Tracked value, whose assignment reports the change itself, so no write can bypass the caches.
//
// Checking (on in builds without NDEBUG, and in the UI tests) recomputes every cached answer in
// full when it is used and logs an error for each difference, naming what was stale.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

class UiCache {
  public:
    // Counts the writes to UI fields that change which graphics draw or take hits, or how their
    // groups combine: what the draw list follows from besides the tree.
    static uint64_t ContentRevision() { return content_; }
    static void NoteContentChange() { ++content_; }
    // Counts the changes of any rectangle (its layout fields, its local scale) and of canvas-wide
    // layout: with the content, what the pointer's hit follows from.
    static uint64_t MoveRevision() { return moves_; }
    static void NoteMove() { ++moves_; }
    // Counts the changes to canvas-wide layout inputs (a canvas's reference resolution or match).
    static uint64_t LayoutEpoch() { return layout_; }
    static void NoteLayoutChange() {
        ++layout_;
        ++moves_;
    }

    // Counts the cached answers worked out anew (a frame, the draw list, a raycast of the event
    // system): an idle frame adds none.
    static uint64_t Recomputes() { return recomputes_; }
    static void NoteRecompute() { ++recomputes_; }

#ifdef NDEBUG
    static constexpr bool kCheckingByDefault = false;
#else
    static constexpr bool kCheckingByDefault = true;
#endif
    static bool Checking() {
        return checking_;
    }
    static void SetChecking(bool on) {
        checking_ = on;
    }
    // Differences found by the checking since the start (or the last reset).
    static int Mismatches() {
        return mismatches_;
    }
    static void ResetMismatches() {
        mismatches_ = 0;
    }
    static void ReportMismatch(const std::string& what);

  private:
    inline static uint64_t content_ = 1;
    inline static uint64_t layout_ = 1;
    inline static uint64_t moves_ = 1;
    inline static bool checking_ = kCheckingByDefault;
    inline static int mismatches_ = 0;
    inline static uint64_t recomputes_ = 0;
};

// A field that tells `Note` when its value changes: reads as a T; assigning an equal value is not
// a change. Note is a small callable (stateless, or holding its owner).
template <class T, class Note>
class Tracked {
  public:
    Tracked() = default;
    Tracked(const T& value)
        : value_(value) {}  // NOLINT(google-explicit-constructor): a field's default
    Tracked(Note note, const T& value) : value_(value), note_(note) {}
    Tracked(const Tracked&) = default;
    // NOLINTNEXTLINE(misc-unconventional-assign-operator): returns *this from the value assignment
    Tracked& operator=(const Tracked& other) { return *this = other.value_; }

    Tracked& operator=(const T& value) {
        if (!(value_ == value)) {
            value_ = value;
            note_();
        }
        return *this;
    }
    template <class U>
    Tracked& operator+=(const U& d) {
        return *this = value_ + d;
    }
    template <class U>
    Tracked& operator-=(const U& d) {
        return *this = value_ - d;
    }
    template <class U>
    Tracked& operator*=(const U& d) {
        return *this = value_ * d;
    }

    operator const T&() const { return value_; }  // NOLINT(google-explicit-constructor)
    const T& get() const { return value_; }

  private:
    T value_{};
    [[no_unique_address]] Note note_{};
};

struct UiContentNote {
    void operator()() const { UiCache::NoteContentChange(); }
};
struct UiLayoutNote {
    void operator()() const { UiCache::NoteLayoutChange(); }
};

// A UI field whose change alters the draw list or the hits (canvas groups, sorting, hit switches).
template <class T>
using UiValue = Tracked<T, UiContentNote>;
// A canvas field whose change moves everything on the canvas.
template <class T>
using UiLayoutValue = Tracked<T, UiLayoutNote>;

}  // namespace engine
