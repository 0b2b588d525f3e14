<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>RuntimeTest</name>
    <message>
        <source>hello</source>
        <translation>hello (any locale)</translation>
    </message>
</context>
<context>
    <name>pdf_pdfcore</name>
    <message>
        <source>shared text</source>
        <translation>shared (any locale)</translation>
    </message>
</context>
</TS>
