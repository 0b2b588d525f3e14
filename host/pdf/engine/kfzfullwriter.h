#pragma once

// A full rewrite of a document that copies the bytes of every object it has not changed
// straight from the file it was opened from, instead of parsing and printing every object the
// way MuPDF's writer does. Objects nothing reaches from the trailer are left out (their numbers
// become free entries); numbers are kept. Changed objects, objects inside object streams and
// anything that does not read back cleanly are printed by MuPDF (and encrypted here, for an
// encrypted document). The result has no object streams and is not linearized.

#include <QString>

class KFzDocument;

class KFzFullWriter final
{
public:
    // Whether `doc` can be written this way: opened from bytes in memory, not repaired (offsets
    // found by a repair scan are guesses), unless it is encrypted: then every object of it is
    // printed, since MuPDF's writer cannot keep its encryption. An encrypted document keeps its
    // encryption: the encryption dictionary and /ID are written as they are, copied objects
    // keep the bytes encrypted for their own number, and printed ones are encrypted with the
    // file's key.
    static bool canWrite(KFzDocument& doc);
    // Writes `doc` as it is now into the file `path` (created or truncated). The document is
    // not changed. False, with nothing written, when the document cannot be written this way
    // (see canWrite; also when an object it reaches cannot be read). Throws KFzError (and
    // std::bad_alloc) when writing fails.
    static bool write(KFzDocument& doc, const QString& path);

    KFzFullWriter() = delete;
};
