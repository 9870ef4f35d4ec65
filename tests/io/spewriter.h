/*
 * Lays out an SPE file as a 4100-byte zeroed header with fields at fixed offsets, then the pixels,
 * then an optional XML footer. The spec's pixels and footer are plain bytes, which u16Pixels and
 * speFooter can supply. Nothing compares the sizes in the header or footer with the pixel bytes,
 * so the caller has to match them.
 */
#pragma once
// Builds SPE files byte by byte for the tests.
#include <QByteArray>
#include <QString>

#include "iotestutil.h"

namespace tvn::testing {

// The defaults describe 2 frames of 3 x 2 uint16 pixels, 24 bytes in all, but pixels starts empty;
// u16Pixels(12) would fill it.
struct SpeSpec {
    float version = 2.5f;
    std::int16_t type = 3;  // uint16
    std::uint16_t width = 3, height = 2;
    std::int32_t frames = 2;
    QByteArray date = "05Mar2019";
    QByteArray time = "143416";
    float exposure = 0.1f, cwl = 550.0f, grating = 1200.0f;
    std::int32_t bg = 1;
    double xstart = 500.0, xstop = 501.0, laser = 532.0;
    QByteArray pixels;  // appended at 4100
    QByteArray footer;  // appended after the pixels; its offset goes to 678
};

inline QByteArray speBytes(const SpeSpec &s)
{
    QByteArray b(4100, '\0');
    putLE<float>(b, 10, s.exposure);
    // The text overwrites zeros in place and the remaining zeros end it. It has 22 bytes before
    // the width at 42.
    b.replace(20, s.date.size(), s.date);
    putLE<std::uint16_t>(b, 42, s.width);
    putLE<float>(b, 72, s.cwl);
    putLE<std::int16_t>(b, 108, s.type);
    putLE<std::int32_t>(b, 150, s.bg);
    b.replace(172, s.time.size(), s.time);
    putLE<float>(b, 650, s.grating);
    putLE<std::uint16_t>(b, 656, s.height);
    putLE<std::int32_t>(b, 1446, s.frames);
    putLE<float>(b, 1992, s.version);
    putLE<double>(b, 3183, s.xstart);
    putLE<double>(b, 3199, s.xstop);
    putLE<double>(b, 3311, s.laser);
    b += s.pixels;
    // The offset is the size reached after the pixels, so this must follow their appending: 4100 +
    // 24 gives 4124. Without a footer the field stays 0.
    if (!s.footer.isEmpty()) {
        putLE<std::uint64_t>(b, 678, std::uint64_t(b.size()));
        b += s.footer;
    }
    return b;
}

// Consecutive values let a test tell from a pixel's value where it was stored. They wrap after
// 65535, so start 65535 with n = 2 gives 65535 and 0.
inline QByteArray u16Pixels(int n, int start = 0)
{
    QByteArray b;
    for (int i = 0; i < n; ++i) {
        const auto v = std::uint16_t(start + i);
        b.append(reinterpret_cast<const char *>(&v), 2);
    }
    return b;
}

// A pretty-printed 3.0 footer: two frames of two regions each.
inline QByteArray speFooter(const QString &wavelengths = "546.21,546.3,600.129", int width = 3, int exposureMs = 2000,
                            bool withWavelength = true)
{
    // Each arg call fills the lowest placeholder left: width goes into both %1, the wavelength
    // element into %2, the exposure into %3. The byte sizes are fixed text that fits width 3: 3 x
    // 2 x 2 = 12 for the first region and 2 x 1 x 2 = 4 for the second, whose stride of 8 brings
    // the frame to 20, padded to 24. The second region's 4 x 2 sensor area, binned 2 x 2, gives
    // its 2 x 1 pixels.
    QString x =
        QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<SpeFormat version="3.0" xmlns="http://example.invalid/spe">
  <DataFormat>
    <DataBlock type="Frame" count="2" pixelFormat="MonochromeUnsigned16" size="20" stride="24">
      <DataBlock type="Region" count="1" width="%1" height="2" size="12" stride="12" calibrations="1" />
      <DataBlock type="Region" count="1" width="2" height="1" size="4" stride="8" calibrations="2" />
    </DataBlock>
  </DataFormat>
  <Calibrations>
    <WavelengthMapping id="1">
      %2
    </WavelengthMapping>
    <SensorInformation id="3" width="1340" height="100" />
    <SensorMapping id="1" x="100" y="10" width="%1" height="2" xBinning="1" yBinning="1" />
    <SensorMapping id="2" x="7" y="0" width="4" height="2" xBinning="2" yBinning="2" />
  </Calibrations>
  <DataHistories><DataHistory><Origin created="2019-03-05T14:34:16.1234+01:00">
    <Experiment><Devices><Cameras><Camera><ShutterTiming><ExposureTime type="Double">%3</ExposureTime></ShutterTiming>
      <Experiment><BackgroundCorrection>
        <Enabled relevance="False">True</Enabled></BackgroundCorrection></Experiment>
    </Camera></Cameras>
    <Spectrometers><Spectrometer><Grating><Selected>[500nm,1200][1][0]</Selected><CenterWavelength type="Double">550.5</CenterWavelength></Grating>
    </Spectrometer></Spectrometers>
    <LaserLine name="WavelengthLaserLine">785.0</LaserLine>
    </Devices></Experiment>
  </Origin></DataHistory></DataHistories>
</SpeFormat>
)")
            .arg(width)
            .arg(withWavelength ? QStringLiteral(R"(<Wavelength type="Double">%1</Wavelength>)").arg(wavelengths)
                                : QString())
            .arg(exposureMs);
    return x.toUtf8();
}

}  // namespace tvn::testing
