#!/usr/bin/env python3
"""The report's reading of the start-up profile: each report line comes before the phases it
closes, so the launch's phases (listed under the first-frame report) are not frame 1's."""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean of __pycache__
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import performance_report  # noqa: E402


def profile(frames, launch_phases=(("start", 0.0), ("asset database, fonts", 40.0),
                                   ("first frame", 30.0)), first_clock=10.100):
    """The profile's lines as the game prints them: the first-frame report and the phases before
    it, then the run's-end report with the frames after it."""
    lines = [f"startup: first frame drawn at 70.0 ms (steady clock {first_clock:.6f} s)"]
    lines += [f"startup:   {name:<28} {ms:7.1f} ms" for name, ms in launch_phases]
    lines.append("startup: the run's end at 200.0 ms (steady clock 10.300000 s)")
    for name, ms in frames:
        lines.append(f"startup:   {name:<28} {ms:7.1f} ms")
    return "\n".join(["[log] something else"] + lines + ["rubout: done"])


def frames_1_to_23(extra=()):
    frames = [("the other shaders compiled", 1.5)]
    for k in range(1, 24):
        if k == 20:
            frames.append(("EventSystem, game loaded (music)", 0.5))
        frames.append((f"frame {k}", 50.0 if k == 19 else 2.0))
    return frames + list(extra)


class ParseStartProfileTest(unittest.TestCase):
    def test_frames_and_level_one(self):
        first, level1, per_frame = performance_report.parse_start_profile(
            profile(frames_1_to_23([("the frames after the first", 0.0)])), launch=10.0)
        self.assertAlmostEqual(first, 100.0)  # the first frame's clock less the launch
        self.assertEqual(len(per_frame), 23)
        # frame 1: the shaders compiled after the first frame and the frame itself, not the
        # launch's phases listed under the first-frame report
        self.assertAlmostEqual(per_frame[0], 3.5)
        self.assertAlmostEqual(per_frame[18], 50.0)
        self.assertAlmostEqual(per_frame[19], 2.5, msg="a step between frames counts in the next")
        self.assertAlmostEqual(level1, 100.0 + 3.5 + 50.0 + 2.5 + 20 * 2.0)

    def test_an_incomplete_profile_is_refused(self):
        cases = {
            "no first-frame report": "\n".join(
                line for line in profile(frames_1_to_23()).splitlines()
                if "first frame drawn" not in line),
            "a frame missing": profile([f for f in frames_1_to_23() if f[0] != "frame 7"]),
            "stopped before frame 23": profile(frames_1_to_23()[:-3]),
        }
        for what, text in cases.items():
            with self.subTest(what):
                self.assertIsNone(performance_report.parse_start_profile(text, launch=10.0))


if __name__ == "__main__":
    unittest.main()
