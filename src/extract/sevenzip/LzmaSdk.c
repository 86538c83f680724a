/* The LZMA SDK's decoder behind the interface of LzmaSdk.h. */
#include "LzmaSdk.h"

#include <stdlib.h>

#include "LzmaDec.h"

/* Returns NULL for a zero size instead of leaving malloc(0) to the platform; P is the allocator
   object itself, which holds no state. */
static void* SzAlloc(void* P, size_t Size) {
    (void)P;
    return Size ? malloc(Size) : NULL;
}

static void SzFree(void* P, void* Address) {
    (void)P;
    free(Address);
}

/* One allocator without state serves every decoder; AllocateProbs and FreeProbs must get the same
   one. */
static ISzAlloc Alloc = {SzAlloc, SzFree};

struct KwLzma {
    CLzmaDec Dec;
};

KwLzma* kw_lzma_open(const unsigned char* Props, size_t PropsSize, unsigned char* Out, size_t OutSize) {
    KwLzma* z;
    /* An empty output buffer would also be an empty dictionary, so it is refused along with
       properties of the wrong length. */
    if (PropsSize != LZMA_PROPS_SIZE || OutSize == 0) return NULL;
    z = (KwLzma*)malloc(sizeof *z);
    if (!z) return NULL;
    LzmaDec_Construct(&z->Dec);
    /* Only the probability tables are allocated: the caller's buffer is the dictionary, so a
       dictionary size in hostile properties allocates nothing. */
    if (LzmaDec_AllocateProbs(&z->Dec, Props, LZMA_PROPS_SIZE, &Alloc) != SZ_OK) {
        free(z);
        return NULL;
    }
    /* The dictionary fields are set only after AllocateProbs, and LzmaDec_Init comes last so that
       decoding starts at the beginning of Out. */
    z->Dec.dic = Out;
    z->Dec.dicBufSize = OutSize;
    LzmaDec_Init(&z->Dec);
    return z;
}

int kw_lzma_decode(KwLzma* Z, size_t OutLimit, const unsigned char* In, size_t* InLen, size_t* OutPos) {
    ELzmaStatus status;
    SRes res;
    /* Clamped so that the decoder never writes past Out. */
    if (OutLimit > Z->Dec.dicBufSize) OutLimit = Z->Dec.dicBufSize;
    res = LzmaDec_DecodeToDic(&Z->Dec, OutLimit, In, InLen, LZMA_FINISH_ANY, &status);
    *OutPos = Z->Dec.dicPos;
    if (res != SZ_OK) return kwLzmaBadData;
    /* A full buffer is done even without an end mark. It is tested before NEEDS_MORE_INPUT, so a
       stream that stops exactly at the stated size is not reported as short of input. */
    if (Z->Dec.dicPos == Z->Dec.dicBufSize || status == LZMA_STATUS_FINISHED_WITH_MARK) return kwLzmaDone;
    if (status == LZMA_STATUS_NEEDS_MORE_INPUT) return kwLzmaNoInput;
    return kwLzmaMore;
}

void kw_lzma_close(KwLzma* Z) {
    /* Accepts NULL, so that cleanup can run after a failed open. */
    if (!Z) return;
    LzmaDec_FreeProbs(&Z->Dec, &Alloc);
    free(Z);
}
