// How the process's memory allocator gives memory back to the system. Not for the game's own
// caches and lifetimes (those free what they no longer need; this only decides what "free"
// returns to the system).
#pragma once

namespace engine {

// Blocks at least this large get a mapping of their own, returned whole to the system when freed.
inline constexpr int kSeparateBlockBytes = 128 * 1024;

// Call once at start-up, before anything large is allocated. Each level decodes its art and the
// GL driver makes its buffers (blocks of megabytes, freed when the level goes); with glibc's
// default the size above which a block is mapped separately rises to the largest block freed so
// far, so from then on such blocks come from the main heap, between the small long-lived ones,
// and the holes they leave stay resident: the heap grows level after level while what it holds
// stays flat. Pinning the size keeps every large block separate. A no-op elsewhere.
void ConfigureAllocator();

}  // namespace engine
