#pragma once
// The figure: size in inches and dpi, face colour, subplot parameters, grid specs and axes,
// figure texts and super titles, tight_layout, drawing through the renderer and savefig to
// PNG/JPEG/TIFF/SVG/PDF (written through a temporary file). Figures carry a process-wide number.
//
// Threads. A figure and everything in it (axes, axis, artists, transforms) belong to one thread
// at a time and take no locks: build, change, draw and save it from that thread only. Building
// and saving a figure in a worker is fine, and so is handing it to another thread once the
// worker is done with it. A figure shown in a FigureCanvas belongs to the GUI thread for as
// long as the canvas lives. Checked cheaply: a drawing that starts while another thread draws
// the same figure throws ThreadError, and a stale mark that reaches a canvas from another thread
// is logged and its redraw queued to the GUI thread. Safe from any thread: the figure registry
// (figure(), closeFigure(), figureNumbers()), the rc parameters (locked) and setStaleCallback.
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QImage>
#include <QSizeF>

#include "base/errors.h"
#include "plot/axes.h"
#include "plot/gridspec.h"
#include "plot/text.h"

class QIODevice;

namespace tvn::plot {

class Colorbar;
struct ColorbarOptions;
class ScalarMappable;

class Figure;
using FigurePtr = std::shared_ptr<Figure>;
struct LayoutPads;

// A figure used from two threads at once (see the thread rule above).
class ThreadError : public Error {
public:
    using Error::Error;
};

// The keywords of savefig.
struct SaveOptions {
    QString format;  // empty: from the path's suffix, else rc "savefig.format"
    std::optional<double> dpi;
    bool transparent = false;
    QString bboxInches;  // "" or "tight"
    std::optional<double> padInches;
};

class Figure {
public:
    // Unset values come from the rc parameters (figure.figsize, figure.dpi).
    explicit Figure(std::optional<QSizeF> sizeInches = std::nullopt, std::optional<double> dpi = std::nullopt);
    ~Figure();
    Figure(const Figure &) = delete;
    Figure &operator=(const Figure &) = delete;

    int number() const { return m_number; }
    QSizeF sizeInches() const { return m_size; }
    void setSizeInches(double w, double h);  // ValueError for non-positive sizes
    double dpi() const { return m_dpi; }
    void setDpi(double dpi);
    double widthPx() const { return m_size.width() * m_dpi; }
    double heightPx() const { return m_size.height() * m_dpi; }
    QVariant facecolor() const { return m_facecolor; }  // as set
    void setFacecolor(const QVariant &c);
    QVariant edgecolor() const { return m_edgecolor; }
    void setEdgecolor(const QVariant &c);
    TransformPtr transFigure() const { return m_transFigure; }
    TransformPtr dpiScaleTrans() const { return m_dpiScale; }

    const SubplotParams &subplotpars() const { return m_subplotpars; }
    void subplotsAdjust(std::optional<double> left = {}, std::optional<double> bottom = {},
                        std::optional<double> right = {}, std::optional<double> top = {},
                        std::optional<double> wspace = {}, std::optional<double> hspace = {});
    std::shared_ptr<GridSpec> addGridspec(int nrows, int ncols, GridLayoutParams params = {},
                                          std::vector<double> widthRatios = {}, std::vector<double> heightRatios = {});
    // add_subplot(nrows, ncols, index) with index from 1; add_subplot(spec). projection: empty
    // or "rectilinear" for 2-D axes, "3d" for an Axes3D; ValueError for other names.
    Axes *addSubplot(int nrows, int ncols, int index, const QString &projection = {});
    Axes *addSubplot(std::shared_ptr<SubplotSpec> spec, const QString &projection = {});
    // The projection names addSubplot and addAxes take.
    static QStringList projections();
    // subplots(nrows, ncols): row-major list; sharex/sharey "none", "all", "row", "col".
    std::vector<Axes *> subplots(int nrows, int ncols, const QString &sharex = "none", const QString &sharey = "none",
                                 std::vector<double> widthRatios = {}, std::vector<double> heightRatios = {});
    Axes *addAxes(const Bbox &rect, const QString &projection = {});  // [left, bottom, right, top] in figure fractions
    std::vector<Axes *> axes() const;
    std::shared_ptr<Axes> axesPtr(const Axes *ax) const;
    void delaxes(Axes *ax);  // ValueError when the axes is not in this figure
    void clear();
    // Moves every grid-spec axes to its cell (after subplots_adjust or gs.update).
    void updateAxesPositions();

    TextPtr text(double x, double y, const QString &s, TransformPtr transform = {});
    const std::vector<TextPtr> &texts() const { return m_texts; }
    TextPtr suptitle(const QString &t, std::optional<double> x = {}, std::optional<double> y = {});
    TextPtr supxlabel(const QString &t, std::optional<double> x = {}, std::optional<double> y = {});
    TextPtr supylabel(const QString &t, std::optional<double> x = {}, std::optional<double> y = {});
    TextPtr suptitleText() const { return m_suptitle; }
    TextPtr supxlabelText() const { return m_supxlabel; }
    TextPtr supylabelText() const { return m_supylabel; }
    // Takes the super title or label away (nothing when there is none); a later suptitle()
    // makes a fresh one with the rc defaults.
    void removeSuptitle();
    void removeSupxlabel();
    void removeSupylabel();
    // align_xlabels / align_ylabels: the labels of axes in one grid row (column) share a line.
    void alignXlabels();
    void alignYlabels();
    // The alignment groups removed: every axes' label goes back to its own place.
    void unalignXlabels();
    void unalignYlabels();

    // Adjusts the subplot parameters so that decorations fit (pads in font sizes).
    void tightLayout(double pad = 1.08, std::optional<double> hPad = {}, std::optional<double> wPad = {},
                     std::optional<Bbox> rect = {});
    bool tightLayoutOnDraw() const { return m_tightOnDraw; }
    void setTightLayout(bool b)
    {
        m_tightOnDraw = b;
        if (b) {
            m_constrained = false;
            m_compressed = false;
        }
        markStale();
    }
    // Constrained layout, done on every drawing: the axes of the figure's grids (nested grids
    // included) are placed so that their decorations, colour bars and the super title and labels
    // fit, with the pads of setConstrainedLayoutPads or else the rc parameters
    // "figure.constrained_layout.*" (h_pad, w_pad in inches; hspace, wspace as fractions of the
    // figure). Unset takes "figure.constrained_layout.use"; it replaces tight layout. Every grid
    // fills the figure: grids meant to share it are nested in the cells of one grid.
    void setConstrainedLayout(std::optional<bool> b);
    bool constrainedLayout() const { return m_constrained; }
    // The layout done at each drawing by name: "constrained", "compressed" (constrained, then
    // fixed-aspect axes such as images moved together), "tight" or "none". ValueError for other
    // names.
    void setLayoutEngine(const QString &layout);
    QString layoutEngine() const;
    // The pads and spaces of constrained layout for this figure (inches; fractions of the
    // figure); unset ones follow the rc parameters. ValueError for negative or non-finite values.
    void setConstrainedLayoutPads(std::optional<double> wPad = {}, std::optional<double> hPad = {},
                                  std::optional<double> wspace = {}, std::optional<double> hspace = {});
    // (w_pad, h_pad, wspace, hspace) in effect.
    std::array<double, 4> constrainedLayoutPads() const;
    // One constrained layout now (the drawing calls it).
    void doConstrainedLayout();

    // A drawing stopped by a cancel of the job it runs in (tvn::cancelRequested, asked between
    // axes and between artists) throws JobCancelled; the figure stays as it was, stale.
    void draw(Renderer &r);
    // About how many values a drawing goes through: the artists' drawnValues over all axes.
    std::size_t drawnValues() const;
    // A raster of the whole figure at the given dpi (the figure dpi when unset).
    QImage renderImage(std::optional<double> dpi = std::nullopt, bool transparent = false);
    // savefig: format from the argument or the file suffix ("png", "jpg"/"jpeg", "tif"/"tiff",
    // "svg", "pdf"). The file appears whole or not at all. ValueError for unknown formats,
    // IOError when writing fails.
    void savefig(const QString &path, const QString &format = {}, std::optional<double> dpi = std::nullopt,
                 bool transparent = false);
    void savefig(QIODevice *device, const QString &format, std::optional<double> dpi = std::nullopt,
                 bool transparent = false);
    // colorbar(mappable, ax=...): a bar beside `ax` (the mappable's axes when null), taking its
    // room from it. ValueError for an unknown location, a fraction or pad that leaves no room,
    // and when no axes is given or known.
    std::shared_ptr<Colorbar> colorbar(std::shared_ptr<ScalarMappable> mappable, Axes *ax,
                                       const ColorbarOptions &options);
    std::shared_ptr<Colorbar> colorbar(std::shared_ptr<ScalarMappable> mappable, Axes *ax = nullptr);
    // One bar for several axes: it takes its room from the box around all of them, which shrink
    // together; the first one is the bar's parent in a layout. ValueError as above, and for an
    // empty list or axes of another figure.
    std::shared_ptr<Colorbar> colorbar(std::shared_ptr<ScalarMappable> mappable, const std::vector<Axes *> &axes,
                                       const ColorbarOptions &options);
    const std::vector<std::shared_ptr<Colorbar>> &colorbars() const { return m_colorbars; }
    void forgetColorbar(const Colorbar *cb);

    // savefig with every keyword: bbox_inches "tight" crops the output to what is drawn (the
    // axes boxes with their decorations and the figure texts), widened by pad_inches (rc
    // "savefig.pad_inches" when unset). ValueError for other bbox_inches values.
    void savefig(const QString &path, const SaveOptions &options);
    void savefig(QIODevice *device, const SaveOptions &options);
    // The output in memory: the file's bytes, or for "svg" its text (the clipboard's form).
    QByteArray saveToBuffer(const SaveOptions &options);
    QString svgText(const SaveOptions &options = {});
    // What a tight save keeps, in inches from the bottom-left corner, measured at `dpi`.
    Bbox tightBboxInches(std::optional<double> dpi = std::nullopt);

    // Supported formats: extension -> description, sorted by extension.
    static std::vector<std::pair<QString, QString>> fileTypes();

    // The end of the stale chain: called for every mark that reaches the figure outside a
    // drawing (the canvas schedules one redraw). Setting it waits for a call in progress, so a
    // canvas that clears it in its destructor is never called afterwards.
    void setStaleCallback(std::function<void()> f);
    bool isStale() const { return m_stale; }
    void setStale(bool stale);
    void markStale() { setStale(true); }
    // The axes, then the figure texts and the super title and labels.
    std::vector<ArtistPtr> getChildren() const;

private:
    friend FigurePtr figure(std::optional<QSizeF>, std::optional<double>);
    friend bool constrainedLayout(Figure &fig, const LayoutPads &pads, bool compress);
    class DrawScope;
    void drawContents(Renderer &r);
    TextPtr makeSupText(TextPtr &slot, const QString &t, double x, double y, const QString &ha, const QString &va,
                        const QString &sizeKey, const QString &weightKey, double rotation);
    int m_number;
    QSizeF m_size;
    double m_dpi;
    QVariant m_facecolor, m_edgecolor;
    SubplotParams m_subplotpars;
    std::vector<std::shared_ptr<Axes>> m_axes;
    std::vector<TextPtr> m_texts;
    TextPtr m_suptitle, m_supxlabel, m_supylabel;
    // the super texts placed by default (constrained layout moves them to its pads)
    bool m_suptitleAuto = false, m_supxlabelAuto = false, m_supylabelAuto = false;
    TransformPtr m_transFigure, m_dpiScale;
    bool m_tightOnDraw = false;
    bool m_constrained = false;
    bool m_compressed = false;        // with m_constrained
    std::optional<double> m_pads[4];  // w_pad, h_pad, wspace, hspace; unset: rc
    bool m_stale = true;
    int m_drawDepth = 0;  // marks made while drawing (layout) need no redraw
    std::atomic<std::thread::id> m_drawingThread{};
    std::recursive_mutex m_callbackMutex;  // a callback may change the figure again
    std::function<void()> m_staleCallback;
    std::shared_ptr<GridSpec> m_lastGridspec;
    std::vector<std::shared_ptr<Colorbar>> m_colorbars;
    std::optional<Bbox> m_crop;  // inches: the part of the figure a tight save writes
};

// The open figures by number (thread-safe): figure() makes one with the next free number
// (largest open number + 1), closeFigure() unregisters it.
FigurePtr figure(std::optional<QSizeF> sizeInches = std::nullopt, std::optional<double> dpi = std::nullopt);
void closeFigure(int number);
std::vector<int> figureNumbers();

// Showing a figure on screen and waiting until the user closes it. The window comes from the
// handler the GUI installs (installShowHandler in the canvas library); without one, as without a
// display, show does nothing.
using ShowHandler = std::function<void(const FigurePtr &)>;
void setShowHandler(ShowHandler handler);
void show(const FigurePtr &figure);

}  // namespace tvn::plot
