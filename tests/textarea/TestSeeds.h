#pragma once

// The seeds a random test runs with: its own (the usual one, and those a long run once
// found failing), or for a long run PENWICK_TEST_SEED and the seeds after it,
// PENWICK_TEST_SEEDS of them in all (one by default).

#include <QList>
#include <QtGlobal>

#include <algorithm>

inline QList<quint32> testSeeds(const QList<quint32> &own)
{
    bool given = false;
    const quint32 first = qEnvironmentVariable("PENWICK_TEST_SEED").toUInt(&given);
    if (!given)
        return own;
    const int count = std::max(qEnvironmentVariableIntValue("PENWICK_TEST_SEEDS"), 1);
    QList<quint32> seeds;
    for (int i = 0; i < count; ++i)
        seeds.append(first + quint32(i));
    return seeds;
}
