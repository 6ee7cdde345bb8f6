// Program and bank chunk structures of the VST2 preset format (.fxp/.fxb), as the VST3 wrapper
// needs them to write and read its VST2-compatible state chunk ("CcnK" / "FBCh").
//
// The wrapper includes this file inside a namespace of its own, so it declares nothing but the
// structures and includes no other header. Every field is stored big-endian; the wrapper does the
// byte swapping. There is no padding: all fields are 32-bit words or byte arrays.
#pragma once

typedef int VstInt32;

/** One program: header, then either the parameter values or an opaque chunk. */
struct fxProgram
{
    VstInt32 chunkMagic;  // 'CcnK'
    VstInt32 byteSize;    // size of this structure less the first 8 bytes
    VstInt32 fxMagic;     // 'FxCk' (parameter values) or 'FPCh' (opaque chunk)
    VstInt32 version;     // format version, 1
    VstInt32 fxID;        // the plug-in's unique id
    VstInt32 fxVersion;   // the plug-in's version
    VstInt32 numParams;
    char prgName[28];

    union
    {
        float params[1];  // 'FxCk': numParams values, each from 0 to 1

        struct
        {
            VstInt32 size;  // bytes in chunk
            char chunk[1];  // 'FPCh': the plug-in's own data, size bytes
        } data;
    } content;
};

/** A bank: header, then either the programs or an opaque chunk (from byte 156 on). */
struct fxBank
{
    VstInt32 chunkMagic;      // 'CcnK'
    VstInt32 byteSize;        // size of this structure less the first 8 bytes
    VstInt32 fxMagic;         // 'FxBk' (programs) or 'FBCh' (opaque chunk)
    VstInt32 version;         // format version, 1 or 2
    VstInt32 fxID;            // the plug-in's unique id
    VstInt32 fxVersion;       // the plug-in's version
    VstInt32 numPrograms;
    VstInt32 currentProgram;  // version 2 only
    char future[124];         // reserved, zero

    union
    {
        fxProgram programs[1];  // 'FxBk': numPrograms programs

        struct
        {
            VstInt32 size;  // bytes in chunk
            char chunk[1];  // 'FBCh': the plug-in's own data, size bytes
        } data;
    } content;
};
