#pragma once

// The translation of one parsed shader-model-3 program to GLSL 4.50: operand
// texts, instruction statements and the whole program text. The program set
// code (render/ShaderTranslate) calls translateToGlsl; the functions below it are
// the translator's own and are declared here so that they can be checked one
// by one.

#include "formats/sm3/Shader.h"
#include "render/sm3/ProgramInfo.h"

#include <map>
#include <set>
#include <stdexcept>
#include <string>

namespace qz::render::sm3 {

/// Writes `shader` (shader model 3, already checked by the caller) as one
/// GLSL program and fills `info` (which it first resets). `colorFromVertex`
/// is the material's colour-lookup flag: colour output 0 of a vertex program
/// then passes the vertex colour attribute on. Throws glsl::Fail when the
/// program uses something that cannot be translated.
std::string translateToGlsl(const Shader& shader, bool colorFromVertex, ProgramInfo& info);

/// True when the translator handles `opcode` (Direct3D 9 numbering): the
/// declarations and definitions the program writer reads (nop, dcl, def,
/// defi, defb) and every instruction emitInstruction turns into GLSL. A
/// program holding any other opcode fails with "unsupported opcode <name>".
/// The asset tool's shader survey reports byte code against this set.
bool translatesOpcode(uint16_t opcode);

namespace glsl {

/// A program that cannot be translated; the message says why.
class Fail : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What the program writer learns about a program before translating its
/// instructions; the operand and instruction writers read it.
struct Context {
    Context(const Shader& s, ProgramInfo& i) : shader(s), info(i) {}

    const Shader& shader;
    ProgramInfo& info;
    /// Register number -> declaring dcl (outputs: null for a register that
    /// is only written).
    std::map<uint16_t, const Instruction*> inputs;
    std::map<uint16_t, const Instruction*> outputs;
    /// Register number -> the last def / defi / defb of it.
    std::map<uint16_t, const Instruction*> floatDefs;
    std::map<uint16_t, const Instruction*> intDefs;
    std::map<uint16_t, const Instruction*> boolDefs;
    std::set<uint16_t> misc; ///< declared vPos (0) and vFace (1)
    int tempCount = 0;        ///< one more than the highest r used
    int colorOutputCount = 0; ///< one more than the highest oC used
    bool usesAddress = false;
    bool usesLoopCounter = false;
    bool usesPredicate = false;
    bool writesDepth = false;
    bool colorFromVertex = false;
    unsigned lightSlots = 0; ///< bit s: the pixel program reads light slot s's colour
};

// Operands: each returns a GLSL expression (a vec4 unless said otherwise).

/// The register, without swizzle or modifier.
std::string registerText(Context& ctx, const SourceOperand& src);
/// The register with its swizzle and source modifier.
std::string sourceText(Context& ctx, const SourceOperand& src);
/// sourceText followed by ".x": the first swizzled component as a float.
std::string scalarText(Context& ctx, const SourceOperand& src);
/// The comparison operator of ifc / breakc for a control byte.
const char* comparisonText(uint8_t control);
/// Boolean constant register `number` as a GLSL condition.
std::string boolText(const Context& ctx, uint16_t number);
/// A float bit pattern as a GLSL literal that reads back the same float.
std::string floatText(uint32_t bits);
/// The predicate operand as a condition ("p0.x", "!p0.z").
std::string predicateText(const SourceOperand& src);

// Instructions.

/// The bare destination register name ("r3", "oC0", "a0").
std::string destRegisterName(const DestOperand& dst);
/// One instruction as a statement or control line, without indentation or
/// line end. `loopCounter` numbers the loop and rep counters of the program.
std::string emitInstruction(Context& ctx, const Instruction& ins, int& loopCounter);

// Programs.

/// The whole program text; `ctx` arrives with shader, info (zeroed) and
/// colorFromVertex set.
std::string writeProgram(Context& ctx);

} // namespace glsl
} // namespace qz::render::sm3
