# Writes daqmx.tdms, a TDMS file in the layout a DAQmx logger writes, byte by byte from the
# format's public description: segments whose raw data index is the DAQmx one (format-changing
# scalers over interleaved buffer rows, a digital line scaler), linear and polynomial scaling
# properties, a later segment that reuses the DAQmx index, and a plain segment with a text
# channel beside a scaled numeric one; daqmx_be.tdms holds the same in big-endian segments.
# Run with /usr/bin/python3 from this folder.
import struct
import sys

TOC_META, TOC_NEW_LIST, TOC_RAW, TOC_BIG_ENDIAN, TOC_DAQMX = 1 << 1, 1 << 2, 1 << 3, 1 << 6, 1 << 7
FORMAT_CHANGING, DIGITAL_LINE = 0x00001269, 0x0000126A
T_U32, T_I32, T_DOUBLE, T_STRING = 7, 3, 10, 0x20


def string(s):
    b = s.encode('utf-8')
    return struct.pack(E + 'I', len(b)) + b


def prop(name, kind, value):
    out = string(name) + struct.pack(E + 'I', kind)
    if kind == T_STRING:
        return out + string(value)
    return out + struct.pack(E + {T_U32: 'I', T_I32: 'i', T_DOUBLE: 'd'}[kind], value)


def props(items):
    return struct.pack(E + 'I', len(items)) + b''.join(prop(*p) for p in items)


def no_data(path, items=()):
    return string(path) + struct.pack(E + 'I', 0xFFFFFFFF) + props(list(items))


def reuse(path):
    return string(path) + struct.pack(E + 'I', 0) + props([])


def daqmx(path, rows, scalers, widths, items=(), digital=False):
    out = string(path) + struct.pack(E + 'IIIQ', DIGITAL_LINE if digital else FORMAT_CHANGING, 0xFFFFFFFF, 1, rows)
    out += struct.pack(E + 'I', len(scalers))
    for daqmx_type, buffer, offset, scale_id in scalers:
        if digital:  # offset in bits, a one-byte sample format
            out += struct.pack(E + 'IIIBI', daqmx_type, buffer, offset, 0, scale_id)
        else:
            out += struct.pack(E + 'IIIII', daqmx_type, buffer, offset, 0, scale_id)
    out += struct.pack(E + 'I', len(widths)) + b''.join(struct.pack(E + 'I', w) for w in widths)
    return out + props(list(items))


def plain(path, tds_type, count, items=(), total_bytes=None):
    index = struct.pack(E + 'IIQ', tds_type, 1, count)
    if total_bytes is not None:
        index += struct.pack(E + 'Q', total_bytes)
    return string(path) + struct.pack(E + 'I', 4 + len(index)) + index + props(list(items))


def segment(toc, objects, raw):
    # the table of contents is little-endian in every segment
    toc |= TOC_BIG_ENDIAN if E == '>' else 0
    meta = struct.pack(E + 'I', len(objects)) + b''.join(objects)
    return b'TDSm' + struct.pack('<I', toc) + struct.pack(E + 'IQQ', 4713, len(meta) + len(raw), len(meta)) + meta + raw


def rows(*columns):
    return b''.join(struct.pack(E + 'h' * len(columns), *r) for r in zip(*columns))


def build():
    polynomial = [('NI_Scaling_Status', T_STRING, 'unscaled'), ('NI_Number_Of_Scales', T_U32, 2),
                  ('NI_Scale[1]_Scale_Type', T_STRING, 'Polynomial'),
                  ('NI_Scale[1]_Polynomial_Coefficients_Size', T_U32, 4),
                  ('NI_Scale[1]_Polynomial_Coefficients[0]', T_DOUBLE, 0.5),
                  ('NI_Scale[1]_Polynomial_Coefficients[1]', T_DOUBLE, 2.0),
                  ('NI_Scale[1]_Polynomial_Coefficients[2]', T_DOUBLE, 0.25),
                  ('NI_Scale[1]_Polynomial_Coefficients[3]', T_DOUBLE, 0.0625),
                  ('NI_Scale[1]_Polynomial_Input_Source', T_U32, 0),
                  ('NI_UnitDescription', T_STRING, 'Volts'), ('wf_increment', T_DOUBLE, 1e-5)]
    linear = [('NI_Scaling_Status', T_STRING, 'unscaled'), ('NI_Number_Of_Scales', T_U32, 2),
              ('NI_Scale[1]_Scale_Type', T_STRING, 'Linear'), ('NI_Scale[1]_Linear_Slope', T_DOUBLE, 0.5),
              ('NI_Scale[1]_Linear_Y_Intercept', T_DOUBLE, -1.0), ('NI_Scale[1]_Linear_Input_Source', T_U32, 0),
              ('unit_string', T_STRING, 'pA'), ('wf_increment', T_DOUBLE, 1e-5)]
    # int16 values (DAQmx type 3) of two channels in one buffer of 4-byte rows
    ai = [daqmx("/'Dev1'/'ai0'", 4, [(3, 0, 0, 0)], [4], polynomial),
          daqmx("/'Dev1'/'ai1'", 4, [(3, 0, 2, 0)], [4], linear)]
    first = segment(TOC_META | TOC_NEW_LIST | TOC_RAW | TOC_DAQMX,
                    [no_data('/', [('name', T_STRING, 'daqmx logger')]), no_data("/'Dev1'")] + ai,
                    rows([0, 1, -2, 100], [10, -20, 30, 0]))
    # one uint8 buffer (DAQmx type 0) of 1-byte rows; the line is bit 3
    line = segment(TOC_META | TOC_NEW_LIST | TOC_RAW | TOC_DAQMX,
                   [no_data("/'Digital'"),
                    daqmx("/'Digital'/'line3'", 8, [(0, 0, 3, 0)], [1], [('wf_increment', T_DOUBLE, 1e-3)], True)],
                   bytes([0x08, 0x00, 0xFF, 0x07, 0x0F, 0xF8, 0x08, 0x10]))
    # a plain segment: a scaled double channel and a text channel
    texts = ['started', '温度']
    encoded = [t.encode('utf-8') for t in texts]
    ends, at = [], 0
    for e in encoded:
        at += len(e)
        ends.append(at)
    text_raw = b''.join(struct.pack(E + 'I', e) for e in ends) + b''.join(encoded)
    log = segment(TOC_META | TOC_NEW_LIST | TOC_RAW,
                  [no_data("/'Log'"),
                   plain("/'Log'/'temp'", T_DOUBLE, 2,
                         [('wf_increment', T_DOUBLE, 1.0), ('NI_Number_Of_Scales', T_U32, 1),
                          ('NI_Scale[0]_Scale_Type', T_STRING, 'Linear'), ('NI_Scale[0]_Linear_Slope', T_DOUBLE, 2.0),
                          ('NI_Scale[0]_Linear_Y_Intercept', T_DOUBLE, 273.25),
                          ('NI_Scale[0]_Linear_Input_Source', T_U32, 0xFFFFFFFF)]),
                   plain("/'Log'/'comment'", T_STRING, 2, [('wf_increment', T_DOUBLE, 1.0)], len(text_raw))],
                  struct.pack(E + '2d', 20.0, 21.5) + text_raw)
    # the DAQmx channels again, their index reused: two chunks of four rows
    more = segment(TOC_META | TOC_NEW_LIST | TOC_RAW | TOC_DAQMX, [reuse("/'Dev1'/'ai0'"), reuse("/'Dev1'/'ai1'")],
                   rows([1000, -1000, 3, 4, 5, 6, 7, 8], [1, 2, 3, 4, 5, 6, 7, 8]))
    return first + line + log + more


for E, name in (('<', 'daqmx.tdms'), ('>', 'daqmx_be.tdms')):
    with open(name, 'wb') as f:
        f.write(build())
