#include "video/gl.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/paths.h"
#include "video/video.h"

namespace recomp {

const char* const kPresenterVertexShader = R"glsl(#version 330 core
uniform int u_turn;
out vec2 v_at;
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_at = corner;
  if (u_turn != 0) corner.y = 1.0 - corner.y;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";

const char* const kPresenterFragmentShader = R"glsl(#version 330 core
uniform sampler2D u_picture;
uniform int u_key;
in vec2 v_at;
out vec4 o_color;
void main() {
  vec4 texel = texture(u_picture, v_at);
  if (u_key != 0 && texel.r > 0.99 && texel.g < 0.01 && texel.b > 0.99) discard;
  o_color = texel;
}
)glsl";

namespace {

constexpr gl::GLsizei kInfoLogSize = 2048;

template <class Log>
std::string info_log(gl::GLuint object, Log get_log) {
  std::vector<char> buffer(kInfoLogSize, '\0');
  gl::GLsizei written = 0;
  get_log(object, kInfoLogSize, &written, buffer.data());
  // The length is the driver's answer: a wrong one must not read past the buffer.
  written = std::clamp<gl::GLsizei>(written, 0, kInfoLogSize);
  return utf8_lossy(std::string_view(buffer.data(), static_cast<size_t>(written)));
}

}  // namespace

// Besides the presenter's functions the table holds the deleting ones and
// glGetAttachedShaders, so that what the Glide screen makes can be given
// back when it closes, and glFinish, with which the drawing benchmarks wait
// for a frame to be drawn; all are core OpenGL 3.3, which any context that
// opened has.
std::shared_ptr<GlTable> gl_load(const std::function<void*(const char*)>& lookup) {
  auto table = std::make_shared<GlTable>();
#define RECOMP_GL_LOAD(name, ...)                                           \
  if (void* p = lookup(#name)) {                                            \
    table->name = reinterpret_cast<decltype(table->name)>(p);               \
  } else {                                                                  \
    std::fprintf(stderr, "this OpenGL has no %s\n", #name);                 \
    return nullptr;                                                         \
  }
  RECOMP_GL_FUNCTIONS(RECOMP_GL_LOAD)
#undef RECOMP_GL_LOAD
  return table;
}

std::string gl_string(const GlTable& gl, gl::GLenum name) {
  const gl::GLubyte* text = gl.glGetString(name);
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

GlResult<gl::GLuint> gl_compile_shader(const GlTable& gl, gl::GLenum kind, const std::string& source) {
  const gl::GLuint shader = gl.glCreateShader(kind);
  const gl::GLchar* text = source.c_str();
  const auto length = static_cast<gl::GLint>(source.size());
  gl.glShaderSource(shader, 1, &text, &length);
  gl.glCompileShader(shader);
  gl::GLint ok = 0;
  gl.glGetShaderiv(shader, gl::kCompileStatus, &ok);
  if (ok) return shader;
  std::string error = info_log(shader, gl.glGetShaderInfoLog);
  // Deleted, not kept: the Glide screen builds its programs again each time
  // it opens, and every failed try would leave its objects in the context
  // for the rest of the run.
  gl.glDeleteShader(shader);
  return error;
}

GlResult<gl::GLuint> gl_link_program(const GlTable& gl, const std::string& vertex_source,
                                     const std::string& fragment_source,
                                     const std::vector<std::string>& attribute_names) {
  // Both shaders are compiled before the program is made, so that a failed
  // compile leaves no program behind in the context either.
  GlResult<gl::GLuint> vertex = gl_compile_shader(gl, gl::kVertexShader, vertex_source);
  if (auto* error = std::get_if<std::string>(&vertex)) return *error;
  GlResult<gl::GLuint> fragment = gl_compile_shader(gl, gl::kFragmentShader, fragment_source);
  if (auto* error = std::get_if<std::string>(&fragment)) {
    gl.glDeleteShader(std::get<gl::GLuint>(vertex));
    return *error;
  }
  const gl::GLuint program = gl.glCreateProgram();
  gl.glAttachShader(program, std::get<gl::GLuint>(vertex));
  gl.glAttachShader(program, std::get<gl::GLuint>(fragment));
  for (size_t i = 0; i < attribute_names.size(); ++i)
    gl.glBindAttribLocation(program, static_cast<gl::GLuint>(i), attribute_names[i].c_str());
  gl.glLinkProgram(program);
  // The program keeps what it needs of its shaders: deleting them now only
  // marks them, and they go with the program.
  gl.glDeleteShader(std::get<gl::GLuint>(vertex));
  gl.glDeleteShader(std::get<gl::GLuint>(fragment));
  gl::GLint ok = 0;
  gl.glGetProgramiv(program, gl::kLinkStatus, &ok);
  if (ok) return program;
  std::string error = info_log(program, gl.glGetProgramInfoLog);
  // As for a failed shader: nothing of a failed try stays in the context.
  gl.glDeleteProgram(program);
  return error;
}

GlResult<GlPresenter> gl_presenter(const GlTable& gl) {
  GlResult<gl::GLuint> program = gl_link_program(gl, kPresenterVertexShader, kPresenterFragmentShader, {});
  if (auto* error = std::get_if<std::string>(&program)) return *error;
  GlPresenter presenter;
  presenter.program = std::get<gl::GLuint>(program);
  gl.glGenVertexArrays(1, &presenter.vertex_array);
  presenter.turn_location = gl.glGetUniformLocation(presenter.program, "u_turn");
  presenter.key_location = gl.glGetUniformLocation(presenter.program, "u_key");
  return presenter;
}

gl::GLuint gl_new_texture(const GlTable& gl, gl::GLint filter) {
  gl::GLuint texture = 0;
  gl.glGenTextures(1, &texture);
  gl.glBindTexture(gl::kTexture2D, texture);
  gl.glTexParameteri(gl::kTexture2D, gl::kTextureMinFilter, filter);
  gl.glTexParameteri(gl::kTexture2D, gl::kTextureMagFilter, filter);
  gl.glTexParameteri(gl::kTexture2D, gl::kTextureWrapS, gl::kClampToEdge);
  gl.glTexParameteri(gl::kTexture2D, gl::kTextureWrapT, gl::kClampToEdge);
  gl.glTexParameteri(gl::kTexture2D, gl::kTextureMaxLevel, 0);
  return texture;
}

void gl_draw_texture(const GlTable& gl, const GlPresenter& presenter, gl::GLuint texture, bool turn, bool key) {
  gl.glUseProgram(presenter.program);
  gl.glUniform1i(presenter.turn_location, turn ? 1 : 0);
  gl.glUniform1i(presenter.key_location, key ? 1 : 0);
  gl.glBindVertexArray(presenter.vertex_array);
  gl.glActiveTexture(gl::kTexture0);
  gl.glBindTexture(gl::kTexture2D, texture);
  gl.glDisable(gl::kDepthTest);
  gl.glDisable(gl::kScissorTest);
  gl.glColorMask(1, 1, 1, 1);
  gl.glDepthMask(0);
  gl.glDrawArrays(gl::kTriangles, 0, 3);
}

void gl_draw_picture(VideoState& video, const GlPicture& picture, bool overlay) {
  // The OpenGL kind is set only after its table was loaded; a state that
  // has the kind but no table has nothing to call and draws nothing rather
  // than calling through null.
  if (video.kind != RendererKind::opengl || !video.gl) return;
  const GlTable& g = *video.gl;
  video.overlay_on_last = overlay;
  switch (picture.kind) {
    case GlPicture::Kind::texture:
      video.current_texture = picture.texture;
      break;
    case GlPicture::Kind::pixels:
      g.glBindTexture(gl::kTexture2D, video.picture_texture);
      g.glTexImage2D(gl::kTexture2D, 0, gl::kRgb8, picture.width, picture.height, 0, picture.format, picture.type,
                     picture.pixels);
      video.current_texture = video.picture_texture;
      break;
    case GlPicture::Kind::last:
      break;
  }
  int32_t w = 0, h = 0;
  window_size_in_pixels(video, w, h);
  g.glBindFramebuffer(gl::kFramebuffer, 0);
  g.glViewport(0, 0, w, h);
  g.glDisable(gl::kScissorTest);
  g.glDisable(gl::kBlend);
  g.glColorMask(1, 1, 1, 1);
  g.glClearColor(0, 0, 0, 1);
  g.glClear(gl::kColorBufferBit);
  const LetterboxRect view = letterbox_rect(w, h, 640, 480);
  g.glViewport(view.x, view.y, view.width, view.height);
  if (video.current_texture != 0) gl_draw_texture(g, video.presenter, video.current_texture, true, false);
  // Without the overlay surface there are no overlay pixels to upload, and
  // the picture is shown alone. The flush is looked up and left null where
  // the SDL library lacks it; the surface is then uploaded as it stands.
  if (overlay && video.overlay) {
    if (video.sdl.SDL_FlushRenderer) video.sdl.SDL_FlushRenderer(video.renderer);
    g.glBindTexture(gl::kTexture2D, video.overlay_texture);
    g.glTexImage2D(gl::kTexture2D, 0, gl::kRgba8, 640, 480, 0, gl::kRgba, gl::kUnsignedByte, video.overlay->pixels);
    g.glEnable(gl::kBlend);
    g.glBlendFunc(gl::kOne, gl::kOneMinusSrcAlpha);
    gl_draw_texture(g, video.presenter, video.overlay_texture, true, false);
    g.glDisable(gl::kBlend);
  }
}

}  // namespace recomp
