#!/usr/bin/env python3
"""The layering check on small made-up trees: allowed edges pass, forbidden ones fail."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean of __pycache__
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import check_layers  # noqa: E402


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.root = self._dir.name
        # The known exceptions must occur, or the check reports them as stale.
        files = {}
        for source, target in check_layers.KNOWN_EXCEPTIONS:
            files[source] = files.get(source, "") + f'#include "{target}"\n'
            files.setdefault(target, "")
        files["CMakeLists.txt"] = ("add_library(rubout_game STATIC ${GAME_SOURCES} "
                                   "tools/runner/game_registry.cpp)\n")
        make_tree(self.root, files)

    def tearDown(self):
        self._dir.cleanup()

    def test_known_exceptions_alone_are_clean(self):
        self.assertEqual(check_layers.check(self.root), [])

    def test_edges(self):
        cases = [
            # (including file, include line, forbidden?)
            ("engine/render/texture.cpp", '#include "engine/core/log.h"', False),
            ("engine/core/log.cpp", '#include "engine/render/device.h"', True),
            ("engine/ui/text.cpp", '#include "app/event_manager.h"', True),
            ("levels/level_manager.cpp", '#include "app/event_manager.h"', False),
            ("levels/level_manager.cpp", '#include "app/app_manager.h"', True),
            ("app/event_manager.cpp", '#include "ui/erasing_ui.h"', True),
            ("app/app_manager.cpp", '#include "ui/rate_us_manager.h"', False),
            ("feedback/sound_manager.cpp", '#include "erasing/erasing_logic.h"', True),
            ("ui/settings_panel.cpp", '#include "engine/sdk/channel.h"', True),
            ("channel/lumo_sdk.cpp", '#include "engine/sdk/channel.h"', False),
            ("erasing/erasing_pointer.cpp", '  #  include "ui/erasing_ui.h"', True),
            ("erasing/tools.cpp", '#include <ui/erasing_ui.h>', False),  # <...> is not read
            ("tools/runner/app.cpp", '#include "ui/erasing_ui.h"', False),
        ]
        for source, line, forbidden in cases:
            with self.subTest(source=source, line=line):
                make_tree(self.root, {source: line + "\n"})
                problems = check_layers.check(self.root)
                os.remove(os.path.join(self.root, source))
                if forbidden:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertTrue(problems[0].startswith(source + ":1:"), problems[0])
                else:
                    self.assertEqual(problems, [])

    def test_include_beside_the_file_is_resolved(self):
        make_tree(self.root, {"engine/core/a.cpp": '#include "../render/device.h"\n',
                              "engine/render/device.h": ""})
        problems = check_layers.check(self.root)
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("engine/core may not include engine/render", problems[0])

    def test_exception_that_no_longer_occurs_fails(self):
        source, target = next(iter(check_layers.KNOWN_EXCEPTIONS))
        make_tree(self.root, {source: ""})
        problems = check_layers.check(self.root)
        self.assertTrue(any("no longer occurs" in p and target in p for p in problems), problems)

    def test_game_library_compiling_another_tool_fails(self):
        make_tree(self.root, {"CMakeLists.txt": "add_library(rubout_game STATIC ${GAME_SOURCES} "
                                                "tools/runner/game_registry.cpp "
                                                "tools/runner/app.cpp)\n"})
        problems = check_layers.check(self.root)
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("tools/runner/app.cpp", problems[0])

    def test_command_line_exit_status(self):
        self.assertEqual(check_layers.main(["--root", self.root]), 0)
        make_tree(self.root, {"engine/core/a.cpp": '#include "levels/level_data.h"\n'})
        self.assertEqual(check_layers.main(["--root", self.root]), 1)


if __name__ == "__main__":
    unittest.main()
