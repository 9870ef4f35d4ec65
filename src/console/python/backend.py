# The plotting back end of the console: Agg pictures handed to a window of the workbench, so no
# second GUI toolkit is ever loaded and show() never blocks.
from matplotlib.backend_bases import FigureManagerBase, _Backend
from matplotlib.backends.backend_agg import FigureCanvasAgg

import _tarvena_native as _native


class FigureManagerTarvena(FigureManagerBase):
    def show(self):
        canvas = self.canvas
        canvas.draw()
        width, height = canvas.get_width_height(physical=True)
        _native.show_figure(int(self.num), int(width), int(height), bytes(canvas.buffer_rgba()))


class FigureCanvasTarvena(FigureCanvasAgg):
    manager_class = FigureManagerTarvena


@_Backend.export
class _BackendTarvena(_Backend):
    FigureCanvas = FigureCanvasTarvena
    FigureManager = FigureManagerTarvena
    mainloop = None
