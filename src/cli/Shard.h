#pragma once
// Splitting one run across machines that do not talk to each other: each takes the photos
// whose key falls in its shard. The key depends only on the photo's path as the call names
// it, never on the machine, the Qt version or the order of a folder listing, so N calls
// with --shard 1/N ... N/N together take every photo exactly once.

#include "cli/PhotoInputs.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace bildsiegel::cli {

struct Shard {
    int index = 1;  // K, counted from 1
    int count = 1;  // N
};

// "K/N" with 1 <= K <= N <= 1000000; nothing for any other text.
std::optional<Shard> ParseShard(const QString& text);

// FNV-1a (64 bits) of the UTF-8 bytes: fixed by its definition, unlike qHash, which Qt
// seeds per process and may change between versions.
std::uint64_t StableHash(const QByteArray& bytes);

// The shard (0-based) a photo's key falls in.
int ShardOf(const QString& key, int count);

// The photos of `all` whose key (PhotoInputs::keys) falls in `shard`, in their order.
PhotoInputs InShard(const PhotoInputs& all, Shard shard);

}  // namespace bildsiegel::cli
