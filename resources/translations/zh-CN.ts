<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Shellframe</name>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Open Test Model</source>
        <translation>打开测试模型</translation>
    </message>
</context>
<context>
    <name>Tracebench</name>
    <message>
        <source>Save music file</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tracewindow</name>
    <message>
        <source>ToMusic </source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
