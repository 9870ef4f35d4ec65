// Region read-outs against numpy on a small stack of uint16 frames: the pixels whose centres lie
// inside the region, reduced over the rows, in numpy's own arithmetic.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "camera/regionmath.h"
#include "camerafixture.h"
#include "oracle.h"

using namespace tvn;
using namespace tvn::camera;

TEST(CameraOracle, RegionMeansAndSumsMatchNumpy)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy");
    // Three frames of 30 x 40 pseudo-random counts.
    const auto item =
        camera::testing::makeStack(3, {{"ROI1", 30, 40}}, DType::UInt16, [](int f, long long r, long long c) {
            // The remainder stays below 65521 and so fits uint16 unchanged. The script repeats
            // this formula, and the two must be edited together.
            return double((f * 7919 + r * 104729 + c * 1299709) % 65521);
        });
    // The boxes cover whole pixels, fractional edges, an overhang beyond the image and a single
    // column. The second runs from x = 3.4 to 23.7 and so takes columns 3 to 23, whose centres are
    // 3.5 to 23.5.
    struct Box {
        QRectF rect;
    } boxes[] = {
        {QRectF(0, 0, 40, 10)}, {QRectF(3.4, 2.6, 20.3, 7.9)}, {QRectF(-5, 25, 60, 10)}, {QRectF(10, 0, 1, 30)}};
    // Axis 1 of blk is the rows, so the output is indexed by box, then mean or sum, then frame,
    // then column.
    QString script = QStringLiteral(R"(
import sys, json, numpy as np
f, r, c = np.meshgrid(np.arange(3), np.arange(30), np.arange(40), indexing='ij')
a = ((f * 7919 + r * 104729 + c * 1299709) % 65521).astype(np.uint16)
out = []
for x0, y0, w, h in json.loads(sys.argv[1]):
    cols = [i for i in range(40) if x0 <= i + 0.5 < x0 + w]
    rows = [i for i in range(30) if y0 <= i + 0.5 < y0 + h]
    blk = a[:, rows][:, :, cols]
    out.append([blk.mean(axis=1).tolist(), blk.sum(axis=1).tolist()])
print(json.dumps(out))
)");
    QJsonArray arg;
    for (const Box &b : boxes)
        arg.append(QJsonArray{b.rect.x(), b.rect.y(), b.rect.width(), b.rect.height()});
    const auto res =
        tvn::testing::runPython(script, {QString::fromUtf8(QJsonDocument(arg).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    const QJsonArray want = QJsonDocument::fromJson(res.out.toUtf8()).array();
    ASSERT_EQ(want.size(), 4);
    for (qsizetype b = 0; b < 4; ++b) {
        const PixelBlock block = coveredBlock(boxes[b].rect, 30, 40);
        for (int f = 0; f < 3; ++f) {
            const std::shared_ptr<FramestackFrame> frame = item->at(QStringLiteral("Frame%1").arg(f + 1));
            const NdArray &px = frame->roiMap()->at("ROI1")->data();
            const auto mean = reduceRows(px, block, Reduce::Mean);
            const auto sum = reduceRows(px, block, Reduce::Sum);
            const QJsonArray wm = want[b].toArray()[0].toArray()[f].toArray();
            const QJsonArray ws = want[b].toArray()[1].toArray()[f].toArray();
            // Checked before the loop, which indexes both results by the reference's length.
            ASSERT_EQ(qsizetype(mean.size()), wm.size()) << "box " << b;
            for (qsizetype i = 0; i < wm.size(); ++i) {
                EXPECT_NEAR(mean[std::size_t(i)], wm[i].toDouble(), 1e-9 * std::abs(wm[i].toDouble())) << b << " " << i;
                // Sums can be compared exactly: 30 rows of at most 65520 give 1965600, a whole
                // number that a double holds without rounding. Means involve a division and get a
                // relative tolerance.
                EXPECT_EQ(sum[std::size_t(i)], ws[i].toDouble()) << b << " " << i;
            }
        }
    }
}
