#pragma once
// Frees a record that the independent table reader (pxlib, a test oracle only) returned:
// its text and blob values are allocated on their own, then each value, then the array.

extern "C" {
#include <paradox.h>
}

#include <cstddef>

inline void freePxRecord(pxdoc_t* doc, pxval_t** values, std::size_t fields) {
    for (std::size_t i = 0; i < fields; ++i) {
        switch (values[i]->type) {
            case pxfAlpha:
            case pxfMemoBLOb:
            case pxfBLOb:
            case pxfFmtMemoBLOb:
            case pxfOLE:
            case pxfGraphic:
            case pxfBytes:
            case pxfBCD:
                if (!values[i]->isnull && values[i]->value.str.val) {
                    doc->free(doc, values[i]->value.str.val);
                }
                break;
            default:
                break;
        }
        doc->free(doc, values[i]);
    }
    doc->free(doc, values);
}
