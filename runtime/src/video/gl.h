// OpenGL 3.3 core, reached through SDL's function lookup: one table of the
// entry points the whole runtime uses (the screen presenter here, the OpenGL
// Glide renderer later), shader building, and the presenter that draws a
// texture into the 4:3 letterboxed view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace recomp {

struct VideoState;

namespace gl {
using GLenum = uint32_t;
using GLuint = uint32_t;
using GLint = int32_t;
using GLsizei = int32_t;
using GLboolean = uint8_t;
using GLbitfield = uint32_t;
using GLfloat = float;
using GLdouble = double;
using GLchar = char;
using GLubyte = uint8_t;
using GLsizeiptr = std::ptrdiff_t;
using GLintptr = std::ptrdiff_t;

inline constexpr GLenum kTexture2D = 0x0DE1;
inline constexpr GLenum kTexture0 = 0x84C0;
inline constexpr GLenum kTextureMinFilter = 0x2801;
inline constexpr GLenum kTextureMagFilter = 0x2800;
inline constexpr GLenum kTextureWrapS = 0x2802;
inline constexpr GLenum kTextureWrapT = 0x2803;
inline constexpr GLenum kTextureMaxLevel = 0x813D;
inline constexpr GLint kNearest = 0x2600;
inline constexpr GLint kLinear = 0x2601;
inline constexpr GLint kClampToEdge = 0x812F;
inline constexpr GLenum kRgb = 0x1907;
inline constexpr GLenum kRgba = 0x1908;
inline constexpr GLenum kBgra = 0x80E1;
inline constexpr GLint kRgb8 = 0x8051;
inline constexpr GLint kRgba8 = 0x8058;
inline constexpr GLenum kUnsignedByte = 0x1401;
inline constexpr GLenum kUnsignedShort565 = 0x8363;
inline constexpr GLenum kFramebuffer = 0x8D40;
inline constexpr GLenum kColorBufferBit = 0x4000;
inline constexpr GLenum kDepthTest = 0x0B71;
inline constexpr GLenum kScissorTest = 0x0C11;
inline constexpr GLenum kBlend = 0x0BE2;
inline constexpr GLenum kOne = 1;
inline constexpr GLenum kOneMinusSrcAlpha = 0x0303;
inline constexpr GLenum kTriangles = 0x0004;
inline constexpr GLenum kVertexShader = 0x8B31;
inline constexpr GLenum kFragmentShader = 0x8B30;
inline constexpr GLenum kCompileStatus = 0x8B81;
inline constexpr GLenum kLinkStatus = 0x8B82;
inline constexpr GLenum kRenderer = 0x1F01;
inline constexpr GLenum kVersion = 0x1F02;
inline constexpr GLenum kPackAlignment = 0x0D05;
inline constexpr GLenum kUnpackAlignment = 0x0CF5;
}  // namespace gl

// The runtime's OpenGL entry points, in the order they are looked up.
#define RECOMP_GL_FUNCTIONS(X)                                                                              \
  X(glViewport, void, gl::GLint, gl::GLint, gl::GLsizei, gl::GLsizei)                                       \
  X(glScissor, void, gl::GLint, gl::GLint, gl::GLsizei, gl::GLsizei)                                        \
  X(glEnable, void, gl::GLenum)                                                                             \
  X(glDisable, void, gl::GLenum)                                                                            \
  X(glClearColor, void, gl::GLfloat, gl::GLfloat, gl::GLfloat, gl::GLfloat)                                 \
  X(glClearDepth, void, gl::GLdouble)                                                                       \
  X(glClear, void, gl::GLbitfield)                                                                          \
  X(glColorMask, void, gl::GLboolean, gl::GLboolean, gl::GLboolean, gl::GLboolean)                          \
  X(glDepthMask, void, gl::GLboolean)                                                                       \
  X(glDepthFunc, void, gl::GLenum)                                                                          \
  X(glBlendFunc, void, gl::GLenum, gl::GLenum)                                                              \
  X(glGenTextures, void, gl::GLsizei, gl::GLuint*)                                                          \
  X(glDeleteTextures, void, gl::GLsizei, const gl::GLuint*)                                                 \
  X(glBindTexture, void, gl::GLenum, gl::GLuint)                                                            \
  X(glActiveTexture, void, gl::GLenum)                                                                      \
  X(glTexImage2D, void, gl::GLenum, gl::GLint, gl::GLint, gl::GLsizei, gl::GLsizei, gl::GLint, gl::GLenum,  \
    gl::GLenum, const void*)                                                                                \
  X(glTexSubImage2D, void, gl::GLenum, gl::GLint, gl::GLint, gl::GLint, gl::GLsizei, gl::GLsizei,           \
    gl::GLenum, gl::GLenum, const void*)                                                                    \
  X(glTexParameteri, void, gl::GLenum, gl::GLenum, gl::GLint)                                               \
  X(glTexParameterf, void, gl::GLenum, gl::GLenum, gl::GLfloat)                                             \
  X(glPixelStorei, void, gl::GLenum, gl::GLint)                                                             \
  X(glReadPixels, void, gl::GLint, gl::GLint, gl::GLsizei, gl::GLsizei, gl::GLenum, gl::GLenum, void*)      \
  X(glFinish, void)                                                                                         \
  X(glGenFramebuffers, void, gl::GLsizei, gl::GLuint*)                                                      \
  X(glDeleteFramebuffers, void, gl::GLsizei, const gl::GLuint*)                                             \
  X(glBindFramebuffer, void, gl::GLenum, gl::GLuint)                                                        \
  X(glFramebufferTexture2D, void, gl::GLenum, gl::GLenum, gl::GLenum, gl::GLuint, gl::GLint)                \
  X(glCheckFramebufferStatus, gl::GLenum, gl::GLenum)                                                       \
  X(glBlitFramebuffer, void, gl::GLint, gl::GLint, gl::GLint, gl::GLint, gl::GLint, gl::GLint, gl::GLint,   \
    gl::GLint, gl::GLbitfield, gl::GLenum)                                                                  \
  X(glCreateShader, gl::GLuint, gl::GLenum)                                                                 \
  X(glDeleteShader, void, gl::GLuint)                                                                       \
  X(glShaderSource, void, gl::GLuint, gl::GLsizei, const gl::GLchar* const*, const gl::GLint*)              \
  X(glCompileShader, void, gl::GLuint)                                                                      \
  X(glGetShaderiv, void, gl::GLuint, gl::GLenum, gl::GLint*)                                                \
  X(glGetShaderInfoLog, void, gl::GLuint, gl::GLsizei, gl::GLsizei*, gl::GLchar*)                           \
  X(glCreateProgram, gl::GLuint)                                                                            \
  X(glDeleteProgram, void, gl::GLuint)                                                                      \
  X(glAttachShader, void, gl::GLuint, gl::GLuint)                                                           \
  X(glBindAttribLocation, void, gl::GLuint, gl::GLuint, const gl::GLchar*)                                  \
  X(glLinkProgram, void, gl::GLuint)                                                                        \
  X(glGetProgramiv, void, gl::GLuint, gl::GLenum, gl::GLint*)                                               \
  X(glGetProgramInfoLog, void, gl::GLuint, gl::GLsizei, gl::GLsizei*, gl::GLchar*)                          \
  X(glGetAttachedShaders, void, gl::GLuint, gl::GLsizei, gl::GLsizei*, gl::GLuint*)                         \
  X(glUseProgram, void, gl::GLuint)                                                                         \
  X(glGetUniformLocation, gl::GLint, gl::GLuint, const gl::GLchar*)                                         \
  X(glUniform1i, void, gl::GLint, gl::GLint)                                                                \
  X(glUniform1f, void, gl::GLint, gl::GLfloat)                                                              \
  X(glUniform2f, void, gl::GLint, gl::GLfloat, gl::GLfloat)                                                 \
  X(glUniform3f, void, gl::GLint, gl::GLfloat, gl::GLfloat, gl::GLfloat)                                    \
  X(glUniform4f, void, gl::GLint, gl::GLfloat, gl::GLfloat, gl::GLfloat, gl::GLfloat)                       \
  X(glUniform4i, void, gl::GLint, gl::GLint, gl::GLint, gl::GLint, gl::GLint)                               \
  X(glUniform1fv, void, gl::GLint, gl::GLsizei, const gl::GLfloat*)                                         \
  X(glGenVertexArrays, void, gl::GLsizei, gl::GLuint*)                                                      \
  X(glDeleteVertexArrays, void, gl::GLsizei, const gl::GLuint*)                                             \
  X(glBindVertexArray, void, gl::GLuint)                                                                    \
  X(glGenBuffers, void, gl::GLsizei, gl::GLuint*)                                                           \
  X(glDeleteBuffers, void, gl::GLsizei, const gl::GLuint*)                                                  \
  X(glBindBuffer, void, gl::GLenum, gl::GLuint)                                                             \
  X(glBufferData, void, gl::GLenum, gl::GLsizeiptr, const void*, gl::GLenum)                                \
  X(glEnableVertexAttribArray, void, gl::GLuint)                                                            \
  X(glVertexAttribPointer, void, gl::GLuint, gl::GLint, gl::GLenum, gl::GLboolean, gl::GLsizei, const void*) \
  X(glDrawArrays, void, gl::GLenum, gl::GLint, gl::GLsizei)                                                 \
  X(glGetString, const gl::GLubyte*, gl::GLenum)                                                            \
  X(glGetError, gl::GLenum)

// The table. Members carry the OpenGL names; the functions use the
// platform's OpenGL calling convention (plain C on every target we build).
struct GlTable {
#define RECOMP_GL_MEMBER(name, result, ...) result (*name)(__VA_ARGS__) = nullptr;
  RECOMP_GL_FUNCTIONS(RECOMP_GL_MEMBER)
#undef RECOMP_GL_MEMBER
};
inline constexpr size_t kGlFunctionCount = sizeof(GlTable) / sizeof(void*);

// The presenter: its program, the locations of u_turn and u_key, and its
// empty vertex array (the vertices come from the vertex index).
struct GlPresenter {
  gl::GLuint program = 0;
  gl::GLint turn_location = -1;
  gl::GLint key_location = -1;
  gl::GLuint vertex_array = 0;
};

// A name or an error text.
template <class T>
using GlResult = std::variant<T, std::string>;

// Loads every entry point through `lookup`. At the first one missing prints
// "this OpenGL has no " and its name on standard error and gives nothing.
std::shared_ptr<GlTable> gl_load(const std::function<void*(const char*)>& lookup);
// glGetString of the name; the empty text for null.
std::string gl_string(const GlTable& gl, gl::GLenum name);
// A compiled shader, or its info log (the shader deleted).
GlResult<gl::GLuint> gl_compile_shader(const GlTable& gl, gl::GLenum kind, const std::string& source);
// A linked program with the attributes bound to locations 0, 1, ... in order,
// or the first info log; nothing it made is left behind on failure, and on
// success the shaders go with the program.
GlResult<gl::GLuint> gl_link_program(const GlTable& gl, const std::string& vertex_source,
                                     const std::string& fragment_source,
                                     const std::vector<std::string>& attribute_names);
GlResult<GlPresenter> gl_presenter(const GlTable& gl);
// A 2D texture with the given filter on both sides, clamped, one mip level.
gl::GLuint gl_new_texture(const GlTable& gl, gl::GLint filter);
// One draw of the presenter: the texture over the whole viewport, turned
// upside down when `turn`, without its pure magenta texels when `key`.
void gl_draw_texture(const GlTable& gl, const GlPresenter& presenter, gl::GLuint texture, bool turn, bool key);

// What gl_draw_picture draws.
struct GlPicture {
  enum class Kind : uint8_t { texture, pixels, last };
  Kind kind = Kind::last;
  gl::GLuint texture = 0;
  int32_t width = 0, height = 0;
  gl::GLenum format = 0, type = 0;
  const void* pixels = nullptr;
};
// Draws the picture, and the overlay when asked, into the window
// letterboxed at 4:3; the caller swaps. Nothing on the SDL-renderer path.
void gl_draw_picture(VideoState& video, const GlPicture& picture, bool overlay);

// The presenter's shader sources (GLSL 330 core).
extern const char* const kPresenterVertexShader;
extern const char* const kPresenterFragmentShader;

}  // namespace recomp
