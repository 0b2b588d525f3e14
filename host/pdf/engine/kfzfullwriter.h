#pragma once

// A full rewrite of a document that copies the bytes of every object it has not changed
// straight from the file it was opened from, instead of parsing and printing every object the
// way MuPDF's writer does. Objects nothing reaches from the trailer are left out (their numbers
// become free entries); numbers are kept. An unchanged object inside an object stream stays
// there, and the object stream is copied with it: the file keeps its object streams (and its
// size), and its table is then a cross-reference stream. Changed objects and anything that does
// not read back cleanly are printed by MuPDF (and encrypted here, for an encrypted document).
// The objects go to the file as they are written; the result is not linearized.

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
    // not changed. False when the document cannot be written this way (see canWrite; also when
    // an object it reaches cannot be read); the file may then hold a part of it. Throws KFzError
    // (and std::bad_alloc) when writing fails.
    static bool write(KFzDocument& doc, const QString& path);

    KFzFullWriter() = delete;
};
