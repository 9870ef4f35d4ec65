# The console's side inside the interpreter: the shells, their output streams, the variable
# listing and the file runner. The workbench loads this module once per process.
import io
import sys

import _tarvena_native as _native

# Consoles made without a namespace of their own share this one.
shared_namespace = {}


class Sink(io.TextIOBase):
    """A stream whose text goes to one console, tagged with the stream's name."""

    def __init__(self, cid, name):
        super().__init__()
        self._cid = cid
        self._name = name

    @property
    def encoding(self):
        return 'utf-8'

    def writable(self):
        return True

    def isatty(self):
        return False

    def write(self, text):
        if not isinstance(text, str):
            raise TypeError('write() argument must be str, not %s' % type(text).__name__)
        if text:
            _native.emit(self._cid, text, self._name)
        return len(text)

    def write_traceback(self, text):
        _native.emit(self._cid, text, 'traceback')

    def write_prompt(self, text):
        _native.emit(self._cid, text, 'out-prompt')

    def write_image(self, png):
        import base64
        _native.emit(self._cid, base64.b64encode(png).decode('ascii') + '\n', 'image/png')


class _NoInput(io.TextIOBase):
    # input() must not wait on the terminal the workbench was started from: it ends at once.
    def readable(self):
        return True

    def readline(self, size=-1):
        return ''

    def read(self, size=-1):
        return ''


def dictionarIntersetction(dict1, dict2):
    return {k: v for k, v in dict1.items() if k not in dict2 and k[:2] != '_i'}


def prinfinfo(shell, init_var):
    user_var = dictionarIntersetction(shell.user_ns, init_var)
    varlabel = 'Variable'
    typelabel = 'Type'
    datalabel = 'Data/Info'
    colsep = 3
    seq_types = ['dict', 'list', 'tuple']
    abbrevs = {'IPython.core.macro.Macro': 'Macro'}
    vformat = '{0:<{varwidth}}{1:<{typewidth}}'
    aformat = '%s: %s elems, type `%s`, %s bytes'
    kb = 1024
    Mb = 1048576

    ndarray_type = None
    if 'numpy' in sys.modules:
        try:
            from numpy import ndarray
        except ImportError:
            pass
        else:
            ndarray_type = ndarray.__name__

    varnames = list(user_var.keys())
    varlist = list(user_var.values())

    def type_name(v):
        tn = type(v).__name__
        if tn == 'instance':
            return abbrevs.get(str(v.__class__), str(v.__class__))
        return abbrevs.get(tn, tn)

    typelist = [type_name(v) for v in varlist]
    varwidth = max(max(len(n) for n in varnames), len(varlabel)) + colsep
    typewidth = max(max(len(t) for t in typelist), len(typelabel)) + colsep
    print(varlabel.ljust(varwidth) + typelabel.ljust(typewidth) + ' ' + datalabel + '\n'
          + '-' * (varwidth + typewidth + len(datalabel) + 1))
    for vname, var, vtype in zip(varnames, varlist, typelist):
        print(vformat.format(vname, vtype, varwidth=varwidth, typewidth=typewidth))
        if vtype in seq_types:
            print('n=' + str(len(var)))
        elif vtype == ndarray_type:
            vshape = str(var.shape).replace(',', '').replace(' ', 'x')[1:-1]
            vsize = var.size
            vbytes = vsize * var.itemsize
            vdtype = var.dtype
            print(aformat % (vshape, vsize, vdtype, vbytes))
            if vbytes >= 100000:
                if vbytes < Mb:
                    print('(' + repr(vbytes / kb) + ' kb)')
                else:
                    print('(' + repr(vbytes / Mb) + ' Mb)')
        else:
            try:
                vstr = str(var)
            except UnicodeEncodeError:
                vstr = var.encode('utf-8', 'backslashreplace')
            except Exception:
                vstr = '<object with id %d (str() failed)>' % id(var)
            vstr = vstr.replace('\n', '\\n')
            if len(vstr) < 50:
                print(vstr)
            else:
                print(vstr[:25] + '<...>' + vstr[-25:])


def _shell_class():
    from IPython.core.displayhook import DisplayHook
    from IPython.core.displaypub import DisplayPublisher
    from IPython.core.interactiveshell import InteractiveShell
    from traitlets import Type

    class ConsoleDisplayHook(DisplayHook):
        def write_output_prompt(self):
            sys.stdout.write(self.shell.separate_out)
            if self.do_full_cache:
                text = 'Out[{}]: '.format(self.shell.execution_count)
                getattr(sys.stdout, 'write_prompt', sys.stdout.write)(text)

    class ConsolePublisher(DisplayPublisher):
        # Pictures go into the console itself; everything else is shown as text.
        def publish(self, data, metadata=None, source=None, *, transient=None, update=False, **kwargs):
            png = data.get('image/png')
            write_image = getattr(sys.stdout, 'write_image', None)
            if png is not None and write_image is not None:
                if isinstance(png, str):
                    import base64
                    png = base64.b64decode(png)
                write_image(png)
                return
            super().publish(data, metadata, source, transient=transient, update=update, **kwargs)

    class ConsoleShell(InteractiveShell):
        displayhook_class = Type(ConsoleDisplayHook)
        display_pub_class = Type(ConsolePublisher)

        def enable_gui(self, gui=None):
            # The workbench's own event loop serves every window; there is no other to start.
            pass

        def enable_matplotlib(self, gui=None):
            # "inline" draws into the console; any other choice takes our back end, which shows
            # figures in windows of the workbench (a GUI toolkit of its own is never loaded).
            if gui == 'inline':
                return super().enable_matplotlib(gui)
            from matplotlib_inline.backend_inline import configure_inline_support
            from IPython.core import pylabtools as pt
            backend = 'module://tarvena_console.backend'
            pt.activate_matplotlib(backend)
            configure_inline_support(self, backend)
            return 'tarvena', backend

        def _showtraceback(self, etype, evalue, stb):
            text = self.InteractiveTB.stb2text(stb) + '\n'
            err = sys.stderr
            getattr(err, 'write_traceback', err.write)(text)

    return ConsoleShell


_ConsoleShell = None


class Console:
    """One console's shell, its streams and the names its creator handed over."""

    def __init__(self, cid, namespace):
        global _ConsoleShell
        if _ConsoleShell is None:
            _ConsoleShell = _shell_class()
        from traitlets.config import Config
        config = Config()
        # Input history lives in memory only: no database file, and no connection tied to the
        # thread that happened to create it (the tasks run on any pool thread).
        config.HistoryManager.enabled = False
        self.cid = cid
        self.out = Sink(cid, 'stdout')
        self.err = Sink(cid, 'stderr')
        self.shell = _ConsoleShell(config=config, colors='Linux')
        self.init_var = dict(self.shell.user_ns)
        self.namespace = shared_namespace if namespace is None else namespace
        import numpy as np
        import pandas as pd
        import matplotlib
        matplotlib.use('module://tarvena_console.backend')
        import matplotlib.pyplot as plt
        self.namespace['np'] = np
        self.namespace['plt'] = plt
        self.namespace['pd'] = pd
        self.namespace['ld'] = self.prinfinfo

    def banner(self):
        return self.shell.banner1

    def prinfinfo(self):
        prinfinfo(self.shell, self.init_var)

    def push_vars(self):
        self.shell.push(self.namespace)

    def _enter(self):
        from IPython.core.interactiveshell import InteractiveShell
        saved = (sys.stdout, sys.stderr, sys.stdin, InteractiveShell._instance)
        sys.stdout, sys.stderr, sys.stdin = self.out, self.err, _NoInput()
        InteractiveShell._instance = self.shell
        return saved

    def _leave(self, saved):
        from IPython.core.interactiveshell import InteractiveShell
        sys.stdout, sys.stderr, sys.stdin, InteractiveShell._instance = saved

    def run(self, code, silent=False, store_history=False):
        saved = self._enter()
        try:
            self.shell.run_cell(code, store_history=store_history, silent=silent)
            _show_changed_figures()
        finally:
            self._leave(saved)
        return self.shell.execution_count

    def interrupted(self, store_history=False):
        # Code interrupted before it started: shown as interrupted code is, and none of it runs.
        saved = self._enter()
        try:
            self.shell.showtraceback((KeyboardInterrupt, KeyboardInterrupt(), None))
            if store_history:
                self.shell.execution_count += 1
        finally:
            self._leave(saved)
        return self.shell.execution_count

    def run_cell_raw(self, code):
        # As run, but a failure of the shell's own machinery reaches the caller.
        saved = self._enter()
        try:
            self.shell.run_cell(code)
        finally:
            self._leave(saved)

    def check_complete(self, code):
        return self.shell.input_transformer_manager.check_complete(code)[0]

    def complete(self, line, cursor):
        # The text being completed and what may replace it, each match given in full.
        from IPython.core.completer import provisionalcompleter
        saved = self._enter()
        try:
            with provisionalcompleter():
                found = list(self.shell.Completer.completions(line, cursor))
        finally:
            self._leave(saved)
        if not found:
            return '', []
        start = min(c.start for c in found)
        matches = []
        for c in found:
            text = line[start:c.start] + c.text
            if text not in matches:
                matches.append(text)
        return line[start:cursor], matches

    def reset(self):
        saved = self._enter()
        try:
            self.shell.reset(new_session=True)
        finally:
            self._leave(saved)

    def chdir(self, folder):
        import os
        os.chdir(folder)

    def run_file(self, filepath):
        # Reads the whole file as UTF-8 and runs it as one cell, capturing both streams.
        buffer = io.StringIO()
        try:
            with open(filepath, 'r', encoding='utf-8') as f:
                text = f.read()
        except Exception as e:
            return '读取文件错误: ' + str(e)
        saved = self._enter()
        sys.stdout, sys.stderr = buffer, buffer
        try:
            try:
                self.shell.run_cell(text)
            except Exception as e:
                print('运行错误: ' + str(e))
        finally:
            self._leave(saved)
        return buffer.getvalue()

    def close(self):
        self.shell.reset(new_session=False)
        self.shell.cleanup()


def _show_changed_figures():
    # Figures changed under plt.ion() appear after each run, as they would in a live window.
    mpl = sys.modules.get('matplotlib')
    if mpl is None or 'matplotlib.pyplot' not in sys.modules or not mpl.is_interactive():
        return
    from matplotlib._pylab_helpers import Gcf
    for manager in Gcf.get_all_fig_managers():
        if manager.canvas.figure.stale:
            manager.show()


def _navigable_axes(num, x, y):
    # The figure `num` and its axes under the picture's pixel (x, y), top-left origin.
    import matplotlib.pyplot as plt
    if not plt.fignum_exists(num):
        return None, None, 0
    fig = plt.figure(num)
    height = fig.canvas.get_width_height(physical=True)[1]
    for ax in reversed(fig.axes):
        if ax.get_navigate() and ax.bbox.contains(x, height - y):
            return fig, ax, height
    return fig, None, height


def _set_view(fig, ax, x0, y0, x1, y1):
    # New limits from a box in display pixels: through the axes' own transform, so log scales
    # and inverted axes move as the picture does.
    (xmin, ymin), (xmax, ymax) = ax.transData.inverted().transform([(x0, y0), (x1, y1)])
    ax.set_xlim(xmin, xmax)
    ax.set_ylim(ymin, ymax)
    fig.canvas.manager.show()


def pan_figure(num, x0, y0, x1, y1):
    """Moves the view of the axes under (x0, y0) with the pointer, to (x1, y1)."""
    fig, ax, height = _navigable_axes(num, x0, y0)
    if ax is None:
        return
    dx, dy = x1 - x0, (height - y1) - (height - y0)
    box = ax.bbox
    _set_view(fig, ax, box.x0 - dx, box.y0 - dy, box.x1 - dx, box.y1 - dy)


def zoom_figure(num, x, y, factor):
    """Zooms the axes under (x, y) about that point; factor < 1 zooms in."""
    fig, ax, height = _navigable_axes(num, x, y)
    if ax is None or not factor > 0:
        return
    px, py = x, height - y
    box = ax.bbox
    _set_view(fig, ax, px + (box.x0 - px) * factor, py + (box.y0 - py) * factor,
              px + (box.x1 - px) * factor, py + (box.y1 - py) * factor)


def setup():
    import multiprocessing
    # Workers must start the system interpreter, never a second workbench.
    try:
        multiprocessing.set_start_method('spawn', force=True)
    except Exception:
        pass
