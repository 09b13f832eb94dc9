#!/usr/bin/env python3
"""Layering check: every `#include "..."` of the engine and the game must follow an allowed edge.

Reads the include lines of engine/ and the game folders, maps each file to its module, and fails
on an edge between two modules that the table below does not allow. Back edges we already live
with are listed in KNOWN_EXCEPTIONS with their reason; each one is to be removed, and a new one
fails the check. Also checks that the game library compiles only game sources.

    tools/check_layers.py [--root DIR]      exit 0 when clean, 1 on a forbidden edge

Standard library only, so it runs before anything is built.
"""

import argparse
import os
import re
import sys

# Module of a file: the longest matching path prefix wins. Most modules are a folder; the hub of
# the game (event hub, player data, configuration) and the two SDK interfaces are single files
# inside a folder, because other game folders build on them but not on the rest of that folder.
MODULES = {
    "engine/core/": "engine/core",
    "engine/assets/": "engine/assets",
    "engine/render/": "engine/render",
    "engine/ui/": "engine/ui",
    "engine/audio/": "engine/audio",
    "engine/platform/": "engine/platform",
    "engine/sdk/": "engine/sdk",
    "app/": "app",
    "app/event_manager.": "app/hub",
    "app/data_manager.": "app/hub",
    "app/config_manager.": "app/hub",
    "levels/": "levels",
    "erasing/": "erasing",
    "ui/": "ui",
    "feedback/": "feedback",
    "publishing/": "publishing",
    "publishing/ovrin_sdk.": "publishing/sdk",
    "channel/": "channel",
    "channel/lumo_sdk.": "channel/sdk",
    "channel/analytics_sdk.": "channel/sdk",
    "tools/": "tools",
}

# Folders whose include lines are read.
SCANNED = ["engine", "app", "levels", "erasing", "ui", "feedback", "publishing", "channel", "tools"]

# The engine: each module builds on the ones below it; nothing in it knows the game.
_ENGINE_BASE = {"engine/core", "engine/assets"}
_ENGINE = _ENGINE_BASE | {"engine/render", "engine/ui", "engine/audio", "engine/platform",
                          "engine/sdk"}
# The game reaches the stand-in SDKs only through its SDK interface files.
_ENGINE_FOR_GAME = _ENGINE - {"engine/sdk"}
_HUB = {"app/hub"}
_SDK_INTERFACES = {"publishing/sdk", "channel/sdk"}

# Allowed edges: module -> modules it may include (besides itself).
ALLOWED = {
    "engine/core": set(),
    "engine/assets": {"engine/core"},
    "engine/render": _ENGINE_BASE,
    "engine/ui": _ENGINE_BASE | {"engine/render"},
    "engine/audio": _ENGINE_BASE,
    # The window owns the GL context and hands it to the render device; going to the background
    # pauses the audio device.
    "engine/platform": _ENGINE_BASE | {"engine/render", "engine/audio"},
    "engine/sdk": _ENGINE_BASE | {"engine/platform"},
    # Event hub, player data and configuration: the bottom of the game.
    "app/hub": _ENGINE_FOR_GAME | {"publishing/sdk"},
    "publishing/sdk": _ENGINE,
    "channel/sdk": _ENGINE,
    "levels": _ENGINE_FOR_GAME | _HUB,
    "feedback": _ENGINE_FOR_GAME | _HUB,
    # The stroke asks the ad controller and the channel manager for the hint's video.
    "erasing": _ENGINE_FOR_GAME | _HUB | _SDK_INTERFACES | {"levels", "publishing", "channel"},
    # The game screen shows levels, erasing outcomes, adverts and the channel's positions.
    "ui": _ENGINE_FOR_GAME | _HUB | _SDK_INTERFACES
    | {"levels", "erasing", "publishing", "channel"},
    # The pop-ups of the publishing glue are built from the game's widgets and animations.
    "publishing": _ENGINE_FOR_GAME | _HUB | _SDK_INTERFACES | {"ui", "channel"},
    # The channel screens use the decorative animations.
    "channel": _ENGINE_FOR_GAME | _HUB | {"channel/sdk", "ui"},
    # Start-up and the manager registry: the root that wires every subsystem.
    "app": _ENGINE_FOR_GAME | _HUB | _SDK_INTERFACES
    | {"levels", "erasing", "ui", "feedback", "publishing", "channel"},
    # The runner, the level checker and the asset tools sit on top of everything.
    "tools": set(),  # filled below: every module
}
ALLOWED["tools"] = set(ALLOWED) - {"tools"}

# Back edges that exist today, each to be removed: (including file, included file) -> reason.
KNOWN_EXCEPTIONS = {
    ("engine/assets/reflection.cpp", "engine/render/render_fields.h"):
        "RegisterEngineTypes() lives in assets; it belongs in a file above the engine modules",
    ("engine/assets/reflection.cpp", "engine/ui/ui_fields.h"):
        "RegisterEngineTypes() lives in assets; it belongs in a file above the engine modules",
    ("engine/assets/reflection.cpp", "engine/audio/audio_source.h"):
        "RegisterEngineTypes() lives in assets; it belongs in a file above the engine modules",
    ("app/data_manager.h", "levels/level_data.h"):
        "LevelData is held by DataManager; it belongs in the hub with the data manager",
    ("app/data_manager.cpp", "levels/level_sequence.h"):
        "the level count comes from DataManager's editor-set reference to the level sequence",
    ("erasing/cancel_cue.cpp", "feedback/sound_manager.h"):
        "the spoilt-attempt cue plays the fail sound directly; it should raise an erasing event",
    ("erasing/erasing_types.cpp", "feedback/sound_manager.h"):
        "CancelCue's editor-set reference to the sound manager, there for the fail sound",
    ("channel/lumo_advert_card.cpp", "publishing/ovrin_sdk.h"):
        "the stand-in advert card takes its localised text from the publishing SDK's texts; the "
        "texts belong in a service below both SDK interfaces",
    ("channel/lumo_manager.cpp", "publishing/ovrin_sdk.h"):
        "the store buttons' toasts take their localised text from the publishing SDK's texts; the "
        "texts belong in a service below both SDK interfaces",
}

# Sources the game library compiles from outside the game folders: (library, source) -> reason.
KNOWN_LIBRARY_EXCEPTIONS = {
    ("rubout_game", "tools/runner/game_registry.cpp"):
        "the game's type registration lives with the runner; it belongs in app/",
}
GAME_LIBRARY = "rubout_game"
GAME_FOLDERS = ("app/", "levels/", "erasing/", "ui/", "feedback/", "publishing/", "channel/")

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")


def module_of(path):
    """The module of a repository-relative path, or None when it belongs to none."""
    best = None
    for prefix, module in MODULES.items():
        if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, module)
    return best[1] if best else None


def resolve(root, including, target):
    """Repository-relative path of an include: beside the including file first, then the root."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), target))
    if os.path.exists(os.path.join(root, beside)):
        return beside.replace(os.sep, "/")
    return os.path.normpath(target).replace(os.sep, "/")


def include_edges(root):
    """(file, line number, included file) for every quoted include of the scanned folders."""
    for folder in SCANNED:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                rel = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if match:
                            yield rel, number, resolve(root, rel, match.group(1))


def library_sources(root, library):
    """Explicit source paths named in `add_library(<library> ...)` of the top CMakeLists.txt."""
    path = os.path.join(root, "CMakeLists.txt")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"add_library\(\s*" + re.escape(library) + r"\b([^)]*)\)", text)
    if not match:
        return []
    words = match.group(1).split()
    return [w for w in words if not w.startswith("$") and w not in ("STATIC", "SHARED", "OBJECT")]


def check(root):
    """Messages for every forbidden edge and every stale exception; empty when clean."""
    problems = []
    seen_exceptions = set()
    for source, number, target in include_edges(root):
        src_module, dst_module = module_of(source), module_of(target)
        if dst_module is None or src_module == dst_module:
            continue
        if dst_module in ALLOWED[src_module]:
            continue
        if (source, target) in KNOWN_EXCEPTIONS:
            seen_exceptions.add((source, target))
            continue
        allowed = ", ".join(sorted(ALLOWED[src_module])) or "nothing"
        problems.append(f"{source}:{number}: includes \"{target}\": {src_module} may not include "
                        f"{dst_module} (allowed: {allowed})")
    for source in library_sources(root, GAME_LIBRARY):
        if source.startswith(GAME_FOLDERS):
            continue
        if (GAME_LIBRARY, source) in KNOWN_LIBRARY_EXCEPTIONS:
            seen_exceptions.add((GAME_LIBRARY, source))
            continue
        problems.append(f"CMakeLists.txt: {GAME_LIBRARY} compiles {source}, "
                        "which is not in a game folder")
    for key in sorted(set(KNOWN_EXCEPTIONS) | set(KNOWN_LIBRARY_EXCEPTIONS)):
        if key not in seen_exceptions:
            problems.append(f"known exception {key[0]} -> {key[1]} no longer occurs: "
                            "remove it from the list in tools/check_layers.py and docs/engine.md")
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.join(here, ".."),
                        help="repository root (default: the one holding this script)")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    problems = check(root)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"layering check: {len(problems)} problem(s)", file=sys.stderr)
        return 1
    known = len(KNOWN_EXCEPTIONS) + len(KNOWN_LIBRARY_EXCEPTIONS)
    print(f"layering check: clean ({known} known exceptions)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
