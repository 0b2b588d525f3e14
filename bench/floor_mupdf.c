// SPDX-License-Identifier: AGPL-3.0-or-later
// The least a page command's process does, with MuPDF alone: start and exit; open a file and
// count its pages; open it and write it back with pdf_save_document (no garbage collection);
// reverse the page order by reversing every /Kids array of the tree (every node and kid loaded,
// nothing else changed) and append the changed nodes to a copy of the file.
// Usage: floor_mupdf start | count IN | write IN OUT | reverse IN OUT
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <stdio.h>
#include <string.h>

// Reverses the kids of node and, below it, of every node; returns the pages seen.
static int reverse_kids(fz_context* ctx, pdf_document* doc, pdf_obj* node)
{
    if (pdf_mark_obj(ctx, node))
        fz_throw(ctx, FZ_ERROR_GENERIC, "cycle in the page tree");
    int pages = 0;
    fz_try(ctx)
    {
        pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        const int n = pdf_array_len(ctx, kids);
        pdf_obj* reversed = pdf_new_array(ctx, doc, n);
        for (int i = n - 1; i >= 0; --i) {
            pdf_obj* kid = pdf_array_get(ctx, kids, i);
            pdf_array_push(ctx, reversed, kid);
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Type)), PDF_NAME(Pages)))
                pages += reverse_kids(ctx, doc, kid);
            else
                ++pages;
        }
        pdf_dict_put_drop(ctx, node, PDF_NAME(Kids), reversed);
    }
    fz_always(ctx)
    {
        pdf_unmark_obj(ctx, node);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return pages;
}

static void copy_file(fz_context* ctx, const char* from, const char* to)
{
    fz_buffer* bytes = fz_read_file(ctx, from);
    fz_try(ctx)
    {
        fz_save_buffer(ctx, bytes, to);
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, bytes);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

int main(int argc, char** argv)
{
    if (argc >= 2 && strcmp(argv[1], "start") == 0)
        return 0;
    const int count = argc == 3 && strcmp(argv[1], "count") == 0;
    const int write = argc == 4 && strcmp(argv[1], "write") == 0;
    const int reverse = argc == 4 && strcmp(argv[1], "reverse") == 0;
    if (!count && !write && !reverse) {
        fprintf(stderr, "usage: %s start | count IN | write IN OUT | reverse IN OUT\n", argv[0]);
        return 2;
    }
    fz_context* ctx = fz_new_context(NULL, NULL, FZ_STORE_DEFAULT);
    if (!ctx) {
        fprintf(stderr, "cannot create a MuPDF context\n");
        return 1;
    }
    pdf_document* doc = NULL;
    int rc = 0;
    fz_var(doc);
    fz_try(ctx)
    {
        if (reverse)
            copy_file(ctx, argv[2], argv[3]);
        doc = pdf_open_document(ctx, reverse ? argv[3] : argv[2]);
        int pages = pdf_count_pages(ctx, doc);
        if (reverse) {
            pages = reverse_kids(ctx, doc, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages"));
            pdf_write_options opts = pdf_default_write_options;
            opts.do_incremental = 1;
            pdf_save_document(ctx, doc, argv[3], &opts);
        }
        if (write) {
            pdf_write_options opts = pdf_default_write_options;
            opts.do_garbage = 0;
            pdf_save_document(ctx, doc, argv[3], &opts);
        }
        printf("%d\n", pages);
    }
    fz_always(ctx)
    {
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx)
    {
        fprintf(stderr, "%s: %s\n", argv[2], fz_caught_message(ctx));
        rc = 1;
    }
    fz_drop_context(ctx);
    return rc;
}
