#!/usr/bin/env python3
"""Layering check: every `#include "..."` of the engine and the game must follow an allowed edge,
and the build's layer libraries must match the layering.

Reads the include lines of engine/ and the game folders, maps each file to its module, and fails
on an edge between two modules that the table ALLOWED does not allow. Back edges we already live
with are listed in KNOWN_EXCEPTIONS with their reason; each one is to be removed, and a new one
fails the check. Then reads the `rubout_layer(...)` calls of the top CMakeLists.txt and fails
unless they build the libraries of the table LIBRARIES: each compiling files of its own modules
only, each linking exactly the libraries the table names, and every edge ALLOWED permits running
down the libraries' links (the build links each library on its own, so a call along any other
edge fails to link; see CMakeLists.txt).

    tools/check_layers.py [--root DIR]      exit 0 when clean, 1 on a forbidden edge

Standard library only, so it runs before anything is built.
"""

import argparse
import os
import re
import sys

# Module of a file: the longest matching path prefix wins. Most modules are a folder; the hub of
# the game (event hub, player data, configuration, and the level data and level list the player
# data holds) and the two SDK interfaces are single files inside a folder, because other game
# folders build on them but not on the rest of that folder. `engine` is the engine's top: the
# registration of its component types, which knows every module.
MODULES = {
    "engine/core/": "engine/core",
    "engine/assets/": "engine/assets",
    "engine/render/": "engine/render",
    "engine/ui/": "engine/ui",
    "engine/audio/": "engine/audio",
    "engine/platform/": "engine/platform",
    "engine/sdk/": "engine/sdk",
    "engine/engine_types.": "engine",
    "app/": "app",
    "app/event_manager.": "app/hub",
    "app/data_manager.": "app/hub",
    "app/config_manager.": "app/hub",
    "levels/": "levels",
    "levels/level_data.": "app/hub",
    "levels/level_sequence.": "app/hub",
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
    # The engine's type registration names the components of every module that has some.
    "engine": _ENGINE_BASE | {"engine/render", "engine/ui", "engine/audio"},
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
# None of them runs against the libraries' order (see LIBRARIES): each is an edge between two
# modules the design keeps apart, not a call from a lower library into a higher one.
KNOWN_EXCEPTIONS = {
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

# The build's layer libraries, bottom first: library -> (modules it compiles, libraries it links).
# A library links only libraries listed before it. `rubout_engine` compiles nothing: it stands for
# the whole engine. The erasing, UI, publishing and channel subsystems build on each other, so they
# share one library; the include check above keeps their edges to what ALLOWED permits.
_ENGINE_LIBRARIES = ("rubout_engine_core", "rubout_engine_assets", "rubout_engine_render",
                     "rubout_engine_ui", "rubout_engine_audio", "rubout_engine_platform",
                     "rubout_engine_sdk", "rubout_engine_types")
LIBRARIES = {
    "rubout_engine_core": ({"engine/core"}, set()),
    "rubout_engine_assets": ({"engine/assets"}, {"rubout_engine_core"}),
    "rubout_engine_render": ({"engine/render"}, {"rubout_engine_core", "rubout_engine_assets"}),
    "rubout_engine_ui": ({"engine/ui"}, {"rubout_engine_core", "rubout_engine_assets",
                                         "rubout_engine_render"}),
    "rubout_engine_audio": ({"engine/audio"}, {"rubout_engine_core", "rubout_engine_assets"}),
    "rubout_engine_platform": ({"engine/platform"}, {"rubout_engine_core", "rubout_engine_assets",
                                                     "rubout_engine_render",
                                                     "rubout_engine_audio"}),
    "rubout_engine_sdk": ({"engine/sdk"}, {"rubout_engine_core", "rubout_engine_assets",
                                           "rubout_engine_platform"}),
    "rubout_engine_types": ({"engine"}, {"rubout_engine_core", "rubout_engine_assets",
                                         "rubout_engine_render", "rubout_engine_ui",
                                         "rubout_engine_audio"}),
    "rubout_engine": (set(), set(_ENGINE_LIBRARIES)),
    "rubout_game_sdk": ({"publishing/sdk", "channel/sdk"}, {"rubout_engine"}),
    "rubout_game_hub": ({"app/hub"}, {"rubout_engine", "rubout_game_sdk"}),
    "rubout_game_levels": ({"levels"}, {"rubout_game_hub"}),
    "rubout_game_feedback": ({"feedback"}, {"rubout_game_hub"}),
    # Linking feedback is for the erasing -> feedback exception alone: drop it with it.
    "rubout_game_features": ({"erasing", "ui", "publishing", "channel"},
                             {"rubout_game_hub", "rubout_game_levels", "rubout_game_feedback"}),
    "rubout_game": ({"app"}, {"rubout_game_hub", "rubout_game_levels", "rubout_game_feedback",
                              "rubout_game_features"}),
}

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


LAYER_CALL = re.compile(r"^\s*rubout_layer\(\s*([A-Za-z0-9_]+)([^)]*)\)", re.MULTILINE)
ENGINE_INTERFACE = re.compile(r"target_link_libraries\(\s*rubout_engine\s+INTERFACE([^)]*)\)")
LAYER_KEYWORDS = ("FOLDERS", "FILES", "LINKS")


def layer_calls(root):
    """The `rubout_layer(...)` calls of the top CMakeLists.txt, in order, as (library, arguments):
    arguments maps FOLDERS, FILES and LINKS to their words (links: our own libraries only). Calls
    marked PROBE_ON_DEMAND (the probe test's wrong layer) are left out; so is the interface
    library `rubout_engine`, read from its target_link_libraries, when it is there."""
    path = os.path.join(root, "CMakeLists.txt")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"#.*", "", f.read())
    calls = []
    for match in LAYER_CALL.finditer(text):
        args = {keyword: [] for keyword in LAYER_KEYWORDS}
        current, on_demand = None, False
        for word in match.group(2).split():
            if word in LAYER_KEYWORDS:
                current = word
            elif word == "PROBE_ON_DEMAND":
                on_demand = True
            elif current:
                args[current].append(word)
        args["LINKS"] = [w for w in args["LINKS"] if w.startswith("rubout_")]
        if not on_demand:
            calls.append((match.group(1), args))
    interface = ENGINE_INTERFACE.search(text)
    if interface:
        calls.append(("rubout_engine", {"FOLDERS": [], "FILES": [],
                                        "LINKS": interface.group(1).split()}))
    return calls


def sources_under(root, folder):
    """Repository-relative paths of the .cpp files beneath a folder, as CMake's glob finds them."""
    found = []
    for directory, _, files in os.walk(os.path.join(root, folder)):
        for name in files:
            if name.endswith(".cpp"):
                found.append(os.path.relpath(os.path.join(directory, name), root)
                             .replace(os.sep, "/"))
    return sorted(found)


def link_closure(library):
    """Every library `library` links, directly or through others."""
    seen, todo = set(), list(LIBRARIES[library][1])
    while todo:
        lib = todo.pop()
        if lib not in seen:
            seen.add(lib)
            todo.extend(LIBRARIES.get(lib, (set(), set()))[1])
    return seen


def library_problems(root):
    """Messages where the CMake layer libraries or the table ALLOWED disagree with LIBRARIES."""
    problems = []
    library_of = {m: lib for lib, (mods, _) in LIBRARIES.items() for m in mods}
    # The table itself: every module of ALLOWED has a library, and every allowed edge runs along
    # the libraries' links, and every link is there for an allowed edge.
    for module, allowed in sorted(ALLOWED.items()):
        if module == "tools":
            continue
        if module not in library_of:
            problems.append(f"LIBRARIES: no library compiles module {module}")
            continue
        lib = library_of[module]
        for other in sorted(allowed):
            other_lib = library_of.get(other)
            if other_lib and other_lib != lib and other_lib not in link_closure(lib):
                problems.append(f"ALLOWED lets {module} include {other}, but {lib} does not link "
                                f"{other_lib}: the call would not link")
    # A known exception justifies a link too, until it is removed.
    reaches = {m: set(a) for m, a in ALLOWED.items()}
    for source, target in KNOWN_EXCEPTIONS:
        reaches.setdefault(module_of(source), set()).add(module_of(target))
    for lib, (mods, links) in sorted(LIBRARIES.items()):
        for linked in sorted(links):
            below = LIBRARIES[linked][0] or {m for l in link_closure(linked) | {linked}
                                            for m in LIBRARIES[l][0]}
            if mods and not any(b in reaches.get(m, set()) for m in mods for b in below):
                problems.append(f"LIBRARIES: {lib} links {linked}, but neither ALLOWED nor a known "
                                f"exception lets {', '.join(sorted(mods))} include "
                                f"{', '.join(sorted(below))}: drop the link")
    # The build: the same libraries, the same links, each compiling its own modules' files.
    calls = layer_calls(root)
    built = {lib for lib, _ in calls}
    for lib in sorted(set(LIBRARIES) - built):
        problems.append(f"CMakeLists.txt: no rubout_layer({lib} ...) call builds {lib}")
    claimed = set()
    for lib, args in calls:
        if lib not in LIBRARIES:
            problems.append(f"CMakeLists.txt: {lib} is not in the table LIBRARIES of "
                            "tools/check_layers.py")
            continue
        mods, links = LIBRARIES[lib]
        if set(args["LINKS"]) != links:
            built_links = ", ".join(sorted(args["LINKS"])) or "nothing"
            problems.append(f"CMakeLists.txt: {lib} links {built_links}; LIBRARIES says "
                            f"{', '.join(sorted(links)) or 'nothing'}")
        sources = list(args["FILES"])
        found = [f for folder in args["FOLDERS"] for f in sources_under(root, folder)]
        sources += [f for f in found if f not in claimed]
        claimed.update(args["FILES"])
        for source in sources:
            module = module_of(source)
            if module not in mods:
                problems.append(f"CMakeLists.txt: {lib} compiles {source}, which belongs to "
                                f"module {module}, not to {', '.join(sorted(mods)) or 'nothing'}")
    return problems


def check(root):
    """Messages for every forbidden edge, every stale exception and every library that does not
    match the table; empty when clean."""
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
    problems += library_problems(root)
    for key in sorted(KNOWN_EXCEPTIONS):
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
    print(f"layering check: clean ({len(KNOWN_EXCEPTIONS)} known exceptions, "
          f"{len(LIBRARIES)} libraries)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
