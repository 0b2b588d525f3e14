<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>RuntimeTest</name>
    <message>
        <source>hello</source>
        <translation>hallo</translation>
    </message>
</context>
<context>
    <name>pdf_pdfcore</name>
    <message>
        <source>shared text</source>
        <translation>gemeinsam</translation>
    </message>
</context>
</TS>
