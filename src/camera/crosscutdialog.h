#pragma once
// The extract-spectrum options: region (full image or the region of interest), frames (current or
// all), x unit with the laser wavelength the Raman shift needs, background removal and method.
#include <optional>

#include <QDialog>

#include "base/dict.h"
#include "camera/cameraforms.h"

namespace tvn::camera {

class CrossSectionTool : public QDialog, public spectrumpickform::Ui_DialogSpectrumpickform {
    Q_OBJECT
public:
    explicit CrossSectionTool(QWidget *parent = nullptr);

    // The laser wavelength box is enabled for the Raman shift only.
    void updateui();
    // The choices of the widgets now: sectionrange, framerange, xunit [index, text], laser,
    // method, removerf, in that order.
    Dict value() const;
    // Runs the dialog; the choices on OK, nothing on Cancel or close.
    std::optional<Dict> getValue();

public slots:
    // A comma typed into the laser wavelength is refused by name and the dialog stays open.
    void accept() override;
};

}  // namespace tvn::camera
