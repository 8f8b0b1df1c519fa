// The peak builder against the peaks' definition: frames added in pieces
// of any size and in stretches in any order, blocks merged at small caps,
// elements shorter and longer than a block, ends of elements read from the
// file by themselves or in windows.
#include "TestAudio.h"
#include "audio_engine/AudioPeakBuilder.h"

#include <QTest>

using namespace TestAudio;

namespace {

// Noise with full-scale samples of both signs scattered through it, so that
// every element and every cut block has its own largest value.
QByteArray Noise(qint64 frames)
{
    quint32 state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    return MakePcm(frames, [&](qint64) {
        const quint32 r = next();
        const qint16 left = r % 997 == 0 ? qint16(-32768) : qint16(int(r % 20001) - 10000);
        const qint16 right = r % 1009 == 0 ? qint16(32767) : qint16(int((r >> 4) % 8001) - 4000);
        return std::pair<qint16, qint16>(left, right);
    });
}

} // namespace

class TestAudioPeakBuilder : public QObject
{
    Q_OBJECT

private slots:
    void magnitudes_data()
    {
        QTest::addColumn<QList<int>>("samples");
        QTest::addColumn<int>("magnitude");
        QTest::newRow("none") << QList<int>{} << 0;
        QTest::newRow("-32768 alone") << QList<int>{-32768} << 32768;
        QTest::newRow("32767 beside -1") << QList<int>{-1, 32767} << 32767;
        QList<int> lanes(37, 5);
        lanes[35] = -32768; // past the sixteen lanes, in the rest
        QTest::newRow("in the rest") << lanes << 32768;
        lanes[35] = 5;
        lanes[17] = -20000; // in the lanes
        QTest::newRow("in the lanes") << lanes << 20000;
    }
    void magnitudes()
    {
        QFETCH(QList<int>, samples);
        QFETCH(int, magnitude);
        QByteArray bytes;
        for (int sample : samples) {
            char two[2];
            qToLittleEndian<qint16>(qint16(sample), two);
            bytes.append(two, 2);
        }
        QCOMPARE(LargestMagnitude(bytes.constData(), samples.size()), magnitude);
    }

    void sameAsDefinition_data()
    {
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<qint64>("overviewCount");
        QTest::addColumn<qint64>("detailCount");
        QTest::addColumn<qint64>("mostBlocks");
        QTest::addColumn<qint64>("piece");
        QTest::addColumn<qint64>("blockFrames");
        QTest::addColumn<int>("stretches");
        // The shortest track: most overview elements are empty.
        QTest::newRow("44 frames") << qint64(44) << qint64(2048) << DetailCount(44) << qint64(2097152)
                                   << qint64(44) << qint64(8) << 1;
        QTest::newRow("100 frames, one at a time") << qint64(100) << qint64(2048) << DetailCount(100)
                                                   << qint64(2097152) << qint64(1) << qint64(8) << 1;
        // 64-frame detail elements over 8-frame blocks, pieces that end
        // inside blocks.
        QTest::newRow("64000 frames") << qint64(64000) << qint64(2048) << DetailCount(64000) << qint64(2097152)
                                      << qint64(4097) << qint64(8) << 1;
        QTest::newRow("partial last block") << qint64(64005) << qint64(2048) << DetailCount(64005)
                                            << qint64(2097152) << qint64(777) << qint64(8) << 1;
        // A small cap: the blocks merge again and again and grow longer
        // than the detail elements.
        QTest::newRow("merged to 4096 frames") << qint64(1000003) << qint64(2048) << DetailCount(1000003)
                                               << qint64(256) << qint64(65536) << qint64(4096) << 1;
        QTest::newRow("merged, elements longer than blocks") << qint64(1000003) << qint64(2048) << qint64(2000)
                                                             << qint64(16384) << qint64(65536) << qint64(64) << 1;
        QTest::newRow("merged, pieces of 3") << qint64(70001) << qint64(2048) << DetailCount(70001)
                                             << qint64(64) << qint64(3) << qint64(2048) << 1;
        // Stretches written side by side, the last one first: blocks that
        // two stretches share, and merges forced by a stretch far out.
        QTest::newRow("three stretches") << qint64(64005) << qint64(2048) << DetailCount(64005) << qint64(2097152)
                                         << qint64(777) << qint64(8) << 3;
        QTest::newRow("seven stretches, merged") << qint64(1000003) << qint64(2048) << DetailCount(1000003)
                                                 << qint64(256) << qint64(5001) << qint64(4096) << 7;
        // Few long elements: their cut blocks are read by themselves.
        QTest::newRow("sparse elements") << qint64(3000001) << qint64(100) << qint64(7) << qint64(4096)
                                         << qint64(100000) << qint64(1024) << 1;
    }
    void sameAsDefinition()
    {
        QFETCH(qint64, frames);
        QFETCH(qint64, overviewCount);
        QFETCH(qint64, detailCount);
        QFETCH(qint64, mostBlocks);
        QFETCH(qint64, piece);
        QFETCH(qint64, blockFrames);
        QFETCH(int, stretches);
        const QByteArray pcm = Noise(frames);
        TAudioPeakBuilder builder(mostBlocks);
        // Stretches of odd lengths, a piece of each in turn, the last first.
        std::vector<qint64> at(size_t(stretches + 1));
        for (int k = 0; k <= stretches; ++k)
            at[size_t(k)] = frames * k / stretches + (k % stretches ? 13 : 0);
        std::vector<qint64> added(at.begin(), at.end() - 1);
        for (bool any = true; any;) {
            any = false;
            for (int k = stretches - 1; k >= 0; --k) {
                qint64& next = added[size_t(k)];
                const qint64 count = std::min(piece, at[size_t(k) + 1] - next);
                if (count > 0) {
                    builder.Add(next, pcm.constData() + next * 4, count);
                    next += count;
                    any = true;
                }
            }
        }
        QCOMPARE(builder.Frames(), frames);
        QCOMPARE(builder.BlockFrames(), blockFrames);

        builder.Start(overviewCount, detailCount);
        const TAudioPeakBuilder::TFrameReader read = [&](int64_t first, int64_t count, char* to) {
            QVERIFY(first >= 0 && count > 0 && first + count <= frames);
            memcpy(to, pcm.constData() + first * 4, size_t(count * 4));
        };
        QElapsedTimer clock;
        clock.start();
        while (!builder.Fold(read, clock, 0)) {
        }
        QCOMPARE(builder.Overview(), ReferencePeaks(pcm, overviewCount));
        QCOMPARE(builder.Detail(), ReferencePeaks(pcm, detailCount));
    }
};

QTEST_GUILESS_MAIN(TestAudioPeakBuilder)
#include "tst_audio_peak_builder.moc"
