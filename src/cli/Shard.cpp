/*
 * Turns a K/N option into a Shard and keeps only the photos whose key maps to it: ShardOf hashes
 * the key's UTF-8 bytes with StableHash and takes the result modulo N, and InShard compares that
 * with K.
 */
#include "cli/Shard.h"

#include <QRegularExpression>

namespace bildsiegel::cli {

std::optional<Shard> ParseShard(const QString& text) {
    // Seven digits at most, so toInt cannot overflow; leading zeros such as 03/10 still pass.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,7})/([0-9]{1,7})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int index = match.captured(1).toInt();
    const int count = match.captured(2).toInt();
    // The pattern alone would allow 0/5 or 6/5, which are refused here.
    if (count < 1 || count > 1000000 || index < 1 || index > count)
        return std::nullopt;
    return Shard{index, count};
}

std::uint64_t StableHash(const QByteArray& bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

int ShardOf(const QString& key, int count) {
    // Example: with count 4, a key whose hash leaves remainder 3 returns 3, and --shard 4/4 takes
    // it.
    return static_cast<int>(StableHash(key.toUtf8()) % static_cast<std::uint64_t>(count));
}

PhotoInputs InShard(const PhotoInputs& all, Shard shard) {
    PhotoInputs kept;
    kept.listed = all.listed;  // a photo of another shard is still listed, so not added twice
    for (qsizetype i = 0; i < all.files.size(); ++i) {
        // ShardOf counts from 0 and Shard::index from 1. keys and subfolders must hold one entry
        // for each file.
        if (ShardOf(all.keys.at(i), shard.count) != shard.index - 1)
            continue;
        kept.files << all.files.at(i);
        kept.subfolders << all.subfolders.at(i);
        kept.keys << all.keys.at(i);
    }
    return kept;
}

}  // namespace bildsiegel::cli
