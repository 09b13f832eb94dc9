#!/usr/bin/env python3
"""The layering check on small made-up trees: allowed edges pass, forbidden ones fail."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean of __pycache__
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import check_layers  # noqa: E402


# The layer libraries as the top CMakeLists.txt builds them (packages and comments as noise).
LAYERS_CMAKE = """
rubout_layer(rubout_engine_core FOLDERS engine/core LINKS fmt::fmt PkgConfig::SDL2)
rubout_layer(rubout_engine_assets FOLDERS engine/assets LINKS rubout_engine_core)
rubout_layer(rubout_engine_render FOLDERS engine/render
             LINKS rubout_engine_core rubout_engine_assets PNG::PNG)
rubout_layer(rubout_engine_ui FOLDERS engine/ui
             LINKS rubout_engine_core rubout_engine_assets rubout_engine_render)
rubout_layer(rubout_engine_audio FOLDERS engine/audio LINKS rubout_engine_core rubout_engine_assets)
rubout_layer(rubout_engine_platform FOLDERS engine/platform
             LINKS rubout_engine_core rubout_engine_assets rubout_engine_render rubout_engine_audio)
rubout_layer(rubout_engine_sdk FOLDERS engine/sdk
             LINKS rubout_engine_core rubout_engine_assets rubout_engine_platform)
rubout_layer(rubout_engine_types FILES engine/engine_types.cpp
             LINKS rubout_engine_core rubout_engine_assets rubout_engine_render rubout_engine_ui
                   rubout_engine_audio)  # (the engine's top)
add_library(rubout_engine INTERFACE)
target_link_libraries(rubout_engine INTERFACE rubout_engine_core rubout_engine_assets
                      rubout_engine_render rubout_engine_ui rubout_engine_audio
                      rubout_engine_platform rubout_engine_sdk rubout_engine_types)
rubout_layer(rubout_game_sdk FILES publishing/ovrin_sdk.cpp channel/lumo_sdk.cpp
             LINKS rubout_engine)
rubout_layer(rubout_game_hub FILES app/event_manager.cpp app/data_manager.cpp
             LINKS rubout_engine rubout_game_sdk)
rubout_layer(rubout_game_levels FOLDERS levels LINKS rubout_game_hub)
rubout_layer(rubout_game_feedback FOLDERS feedback LINKS rubout_game_hub)
rubout_layer(rubout_game_features FOLDERS erasing ui publishing channel
             LINKS rubout_game_hub rubout_game_levels rubout_game_feedback)
rubout_layer(rubout_game FOLDERS app
             LINKS rubout_game_hub rubout_game_levels rubout_game_feedback rubout_game_features)
rubout_layer(rubout_layer_wrong FILES tools/layers/wrong_call.cpp LINKS rubout_engine_core
             PROBE_ON_DEMAND)
"""


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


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
        files["CMakeLists.txt"] = LAYERS_CMAKE
        # One source in each library's folders and files, so that each compiles something.
        for source in ("engine/core/log.cpp", "engine/engine_types.cpp", "app/event_manager.cpp",
                       "app/app_manager.cpp", "levels/level_manager.cpp", "ui/erasing_ui.cpp",
                       "publishing/ovrin_sdk.cpp", "publishing/ovrin_controller.cpp"):
            files.setdefault(source, "")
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

    def test_libraries(self):
        def cmake(old, new):
            self.assertIn(old, LAYERS_CMAKE)
            return {"CMakeLists.txt": LAYERS_CMAKE.replace(old, new)}
        cases = [
            # (what changes, files to write, words every problem must hold; none: clean)
            ("a library links one more library",
             cmake("FOLDERS levels LINKS rubout_game_hub",
                   "FOLDERS levels LINKS rubout_game_hub rubout_game_features"),
             ["rubout_game_levels links", "LIBRARIES says rubout_game_hub"]),
            ("a library links one fewer",
             cmake("FOLDERS engine/ui\n             LINKS rubout_engine_core rubout_engine_assets "
                   "rubout_engine_render", "FOLDERS engine/ui LINKS rubout_engine_core"),
             ["rubout_engine_ui links rubout_engine_core;"]),
            ("a library is not built",
             cmake("rubout_layer(rubout_game_feedback FOLDERS feedback LINKS rubout_game_hub)", ""),
             ["no rubout_layer(rubout_game_feedback"]),
            ("a library the table does not know",
             {"CMakeLists.txt": LAYERS_CMAKE + "rubout_layer(rubout_extra FOLDERS x LINKS)\n"},
             ["rubout_extra is not in the table"]),
            ("the game compiles a tool's file",
             cmake("rubout_layer(rubout_game FOLDERS app",
                   "rubout_layer(rubout_game FILES tools/runner/game_registry.cpp FOLDERS app"),
             ["rubout_game compiles tools/runner/game_registry.cpp, which belongs to module "
              "tools"]),
            ("a hub file in a folder nobody claimed it from",
             {"levels/level_data.cpp": ""},
             ["rubout_game_levels compiles levels/level_data.cpp, which belongs to module "
              "app/hub"]),
            ("a hub file claimed by the hub",
             cmake("FILES app/event_manager.cpp",
                   "FILES app/event_manager.cpp levels/level_data.cpp")
             | {"levels/level_data.cpp": ""}, None),
            ("a wrong layer for the probe test is not part of the table",
             cmake("rubout_engine_core\n             PROBE_ON_DEMAND",
                   "rubout_game rubout_engine_ui PROBE_ON_DEMAND"), None),
        ]
        for what, files, expected in cases:
            with self.subTest(what):
                written = {path: read(os.path.join(self.root, path))
                           for path in files if os.path.exists(os.path.join(self.root, path))}
                make_tree(self.root, files)
                problems = check_layers.check(self.root)
                for path in files:
                    if path in written:
                        make_tree(self.root, {path: written[path]})
                    else:
                        os.remove(os.path.join(self.root, path))
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    for words in expected:
                        self.assertIn(words, problems[0])

    def test_tables_must_agree(self):
        saved_allowed = {m: set(a) for m, a in check_layers.ALLOWED.items()}
        saved_exceptions = dict(check_layers.KNOWN_EXCEPTIONS)
        try:
            # An allowed edge against the libraries' links would be a call that cannot link.
            check_layers.ALLOWED["engine/audio"] = saved_allowed["engine/audio"] | {"engine/ui"}
            problems = check_layers.check(self.root)
            self.assertEqual(len(problems), 1, problems)
            self.assertIn("ALLOWED lets engine/audio include engine/ui, but rubout_engine_audio "
                          "does not link rubout_engine_ui", problems[0])
            check_layers.ALLOWED["engine/audio"] = saved_allowed["engine/audio"]
            # The features link feedback for the erasing -> feedback exceptions alone: once they
            # are gone, so must the link be.
            for key in [k for k in saved_exceptions if k[1].startswith("feedback/")]:
                del check_layers.KNOWN_EXCEPTIONS[key]
                os.remove(os.path.join(self.root, key[0]))
            problems = check_layers.check(self.root)
            self.assertEqual(len(problems), 1, problems)
            self.assertIn("rubout_game_features links rubout_game_feedback", problems[0])
            self.assertIn("drop the link", problems[0])
        finally:
            check_layers.ALLOWED.clear()
            check_layers.ALLOWED.update(saved_allowed)
            check_layers.KNOWN_EXCEPTIONS.clear()
            check_layers.KNOWN_EXCEPTIONS.update(saved_exceptions)

    def test_command_line_exit_status(self):
        self.assertEqual(check_layers.main(["--root", self.root]), 0)
        make_tree(self.root, {"engine/core/a.cpp": '#include "levels/level_data.h"\n'})
        self.assertEqual(check_layers.main(["--root", self.root]), 1)


if __name__ == "__main__":
    unittest.main()
