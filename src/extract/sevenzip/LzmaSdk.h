/* The LZMA SDK's decoder (Debian package lzma-dev, public domain) behind a small interface of our
   own. The SDK's Types.h pulls in <windows.h> on Windows; keeping it inside LzmaSdk.c keeps it out
   of the readers. */
#ifndef KW_LZMA_SDK_H
#define KW_LZMA_SDK_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KwLzma KwLzma;

enum KwLzmaResult {
    kwLzmaMore = 0,     /* went on; call again with more room or more input */
    kwLzmaDone = 1,     /* the output buffer is full, or the stream's end mark was read */
    kwLzmaNoInput = 2,  /* all input was used up before the output was complete */
    kwLzmaBadData = -1, /* the stream is not valid LZMA */
};

/* A decoder for a raw LZMA stream with the given 5 property bytes, writing into Out (OutSize bytes,
   which is also its dictionary: a stream never reaches further back than what it has written).
   NULL when the properties are invalid or memory is short. */
KwLzma* kw_lzma_open(const unsigned char* Props, size_t PropsSize, unsigned char* Out, size_t OutSize);

/* Decodes until OutLimit bytes of output exist or the input ends. *InLen: bytes available at In,
   on return the bytes used. *OutPos: the output written so far. */
int kw_lzma_decode(KwLzma* Z, size_t OutLimit, const unsigned char* In, size_t* InLen, size_t* OutPos);

void kw_lzma_close(KwLzma* Z);

#ifdef __cplusplus
}
#endif

#endif
