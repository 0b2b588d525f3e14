<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>KReversePageMgr</name>
    <message>
        <source>reverse page</source>
        <translation>Reverse Page Order</translation>
    </message>
    <message>
        <source>current document&apos;s page count is %1, are you sure to reverse all pages?</source>
        <translation>The document has %1 pages. Reverse the order of all pages?</translation>
    </message>
    <message>
        <source>reverse page processing...</source>
        <translation>Reversing the page order...</translation>
    </message>
</context>
</TS>
