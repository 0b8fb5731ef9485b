/*
 * Checks a parsed window description against the ranges and names the framework accepts and
 * applies it to a form: its own properties, its child controls and their properties, handlers
 * looked up by name in the published table, and fields bound to the children. Properties are
 * applied one at a time in description order through the form's and controls' setters. Any value
 * of the wrong kind, out of range or unknown throws media::MediaError naming the description line
 * and the object and property.
 */
#include "vcl/FormLoader.h"

#include <memory>
#include <string>

#include "media/BmpFile.h"
#include "media/FormDescription.h"
#include "media/MediaError.h"
#include "vcl/Form.h"
#include "vcl/Image.h"

namespace vcl {
namespace {

// The ranges a number of the description has to lie in. Windows keeps window positions and sizes
// within 16 bits; inside these, every sum and product the framework forms (a right edge, a
// picture's place, an area) stays far inside 32 bits.
constexpr std::int64_t kMinCoordinate = -32768;
// Coordinates may be negative (a window left of or above the screen), sizes may not.
constexpr std::int64_t kMaxCoordinate = 32767;
constexpr std::int64_t kMaxSize = 32767;
// Colours use the low three bytes only; clRed below is 0x0000FF because red sits in the lowest
// byte.
constexpr std::int64_t kMaxColor = 0xFFFFFF;  // 0x00BBGGRR: the framework draws no system colour

// The message reads "window description line N: Object.Property: what"; being noreturn lets the
// readers below end without a return.
[[noreturn]] void Fail(const media::ObjectDescription& object, const media::Property& property,
                       const std::string& what) {
  throw media::MediaError("window description line " + std::to_string(property.Line) + ": " +
                          object.Name + "." + property.Name + ": " + what);
}

std::int64_t Integer(const media::ObjectDescription& o, const media::Property& p) {
  if (const auto* v = std::get_if<std::int64_t>(&p.Value)) return *v;
  Fail(o, p, "expected an integer");
}

int IntegerIn(const media::ObjectDescription& o, const media::Property& p, std::int64_t least,
              std::int64_t most) {
  const std::int64_t v = Integer(o, p);
  // For example Width = 40000 fails with "40000 is out of range (0 to 32767)"; after this check
  // the value fits in int.
  if (v < least || v > most) {
    Fail(o, p,
         std::to_string(v) + " is out of range (" + std::to_string(least) + " to " +
             std::to_string(most) + ")");
  }
  return static_cast<int>(v);
}

int Coordinate(const media::ObjectDescription& o, const media::Property& p) {
  return IntegerIn(o, p, kMinCoordinate, kMaxCoordinate);
}

int Size(const media::ObjectDescription& o, const media::Property& p) {
  return IntegerIn(o, p, 0, kMaxSize);
}

const std::string& Ident(const media::ObjectDescription& o, const media::Property& p) {
  // The returned name refers into the property, so it lives as long as the description does.
  if (const auto* v = std::get_if<media::Identifier>(&p.Value)) return v->Name;
  Fail(o, p, "expected an identifier");
}

bool Boolean(const media::ObjectDescription& o, const media::Property& p) {
  const std::string& name = Ident(o, p);
  // Only exactly True or False are accepted; the match is case-sensitive.
  if (name == "True") return true;
  if (name == "False") return false;
  Fail(o, p, "expected True or False, got " + name);
}

TColor Color(const media::ObjectDescription& o, const media::Property& p) {
  // A number is taken as a colour value; otherwise it must be one of the six names below.
  if (std::holds_alternative<std::int64_t>(p.Value)) return IntegerIn(o, p, 0, kMaxColor);
  static const std::pair<const char*, TColor> kNames[] = {
      {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000},
      {"clNavy", 0x800000},  {"clRed", 0x0000FF},    {"clWhite", 0xFFFFFF},
  };
  const std::string& name = Ident(o, p);
  for (const auto& [n, c] : kNames)
    if (name == n) return c;
  Fail(o, p, "unknown colour " + name);
}

template <class Handler>
const Handler& FindHandler(const media::ObjectDescription& o, const media::Property& p,
                           const PublishedTable& published) {
  const std::string& name = Ident(o, p);
  // The first method with the name decides: a wrong handler type fails at once, even if a later
  // method of the same name would fit.
  for (const auto& method : published.Methods) {
    if (method.Name != name) continue;
    if (const auto* h = std::get_if<Handler>(&method.Handler)) return *h;
    Fail(o, p, "handler " + name + " does not fit this event");
  }
  Fail(o, p, "no handler named " + name);
}

// Properties every control has. Returns false for a name that is not one of them.
bool ApplyControlProperty(TControl& c, const media::ObjectDescription& o, const media::Property& p,
                          const PublishedTable& published) {
  // Shared by the form and its images. The form's Left, Top, Width and Height go through
  // TForm::SetBounds, which records the normal bounds only while the form is not maximized.
  const std::string& n = p.Name;
  if (n == "Left") {
    c.SetLeft(Coordinate(o, p));
  } else if (n == "Top") {
    c.SetTop(Coordinate(o, p));
  } else if (n == "Width") {
    c.SetWidth(Size(o, p));
  } else if (n == "Height") {
    c.SetHeight(Size(o, p));
  } else if (n == "Visible") {
    c.SetVisible(Boolean(o, p));
  } else if (n == "OnMouseDown") {
    c.OnMouseDown = FindHandler<TMouseEvent>(o, p, published);
  } else if (n == "OnMouseUp") {
    c.OnMouseUp = FindHandler<TMouseEvent>(o, p, published);
  } else if (n == "OnMouseMove") {
    c.OnMouseMove = FindHandler<TMouseMoveEvent>(o, p, published);
  } else {
    // False leaves the property to the caller's own list.
    return false;
  }
  return true;
}

void ApplyImage(TImage& image, const media::ObjectDescription& o, const PublishedTable& published) {
  for (const auto& p : o.Properties) {
    if (ApplyControlProperty(image, o, p, published)) continue;
    if (p.Name == "AutoSize") {
      image.SetAutoSize(Boolean(o, p));
    } else if (p.Name == "Transparent") {
      image.SetTransparent(Boolean(o, p));
    } else if (p.Name == "ShowHint") {
      // The value must still be a boolean.
      Boolean(o, p);  // checked; the framework shows no hints
    } else if (p.Name == "Picture.Data") {
      const auto* data = std::get_if<media::BinaryData>(&p.Value);
      if (!data) Fail(o, p, "expected binary data");
      // A decoding error is rethrown with the property's line and name in front; other exceptions
      // pass through unchanged.
      try {
        image.SetPicture(
            std::make_unique<TBitmap>(TBitmap::FromBmp(media::UnwrapPictureData(*data))));
      } catch (const media::MediaError& e) {
        Fail(o, p, e.what());
      }
    } else {
      Fail(o, p, "unknown property of TImage");
    }
  }
}

void ApplyForm(TForm& form, const media::ObjectDescription& o, const PublishedTable& published) {
  for (const auto& p : o.Properties) {
    const std::string& n = p.Name;
    // Checked before the shared properties, since the form, being a control, would otherwise
    // accept them.
    if (n.starts_with("OnMouse")) Fail(o, p, "the form takes no mouse handlers");
    if (ApplyControlProperty(form, o, p, published)) continue;
    // The client size is the outer size here, so this sets Width.
    if (n == "ClientWidth") {
      form.SetClientWidth(Size(o, p));
    } else if (n == "ClientHeight") {
      form.SetClientHeight(Size(o, p));
    } else if (n == "Color") {
      form.SetColor(Color(o, p));
    } else if (n == "KeyPreview") {
      form.SetKeyPreview(Boolean(o, p));
    } else if (n == "DoubleBuffered") {
      form.SetDoubleBuffered(Boolean(o, p));
    } else if (n == "BorderStyle") {
      const std::string& s = Ident(o, p);
      if (s == "bsNone")
        form.SetBorderStyle(bsNone);
      else if (s == "bsSingle")
        form.SetBorderStyle(bsSingle);
      else if (s == "bsSizeable")
        form.SetBorderStyle(bsSizeable);
      else
        Fail(o, p, "unknown border style " + s);
    } else if (n == "BorderIcons") {
      // Only the kind of value is checked; its members are not used.
      if (!std::holds_alternative<media::IdentifierSet>(p.Value)) Fail(o, p, "expected a set");
    } else if (n == "WindowState") {
      const std::string& s = Ident(o, p);
      // Order in the description matters: once maximized, the form's bounds come from the screen
      // size, and a later Width or Height changes only the live bounds, not the normal ones.
      if (s == "wsNormal")
        form.SetWindowState(wsNormal);
      else if (s == "wsMaximized")
        form.SetWindowState(wsMaximized);
      else if (s == "wsMinimized")
        form.SetWindowState(wsMinimized);
      else
        Fail(o, p, "unknown window state " + s);
    } else if (n == "Font.Height") {
      IntegerIn(o, p, kMinCoordinate, kMaxCoordinate);  // checked; the window draws no text
    } else if (n == "Font.Name") {
      if (!std::holds_alternative<std::string>(p.Value)) Fail(o, p, "expected a string");
    } else if (n == "OnCreate") {
      form.OnCreate = FindHandler<TNotifyEvent>(o, p, published);
    } else if (n == "OnActivate") {
      form.OnActivate = FindHandler<TNotifyEvent>(o, p, published);
    } else if (n == "OnClose") {
      form.OnClose = FindHandler<TCloseEvent>(o, p, published);
    } else if (n == "OnKeyDown") {
      form.OnKeyDown = FindHandler<TKeyEvent>(o, p, published);
    } else if (n == "OnKeyUp") {
      form.OnKeyUp = FindHandler<TKeyEvent>(o, p, published);
    } else if (n == "OnKeyPress") {
      form.OnKeyPress = FindHandler<TKeyPressEvent>(o, p, published);
    } else {
      // Any property not handled above fails the whole load.
      Fail(o, p, "unknown property of TForm");
    }
  }
}

}  // namespace

void LoadForm(TForm& form, const media::ObjectDescription& description,
              const PublishedTable& published) {
  form.SetName(description.Name);
  ApplyForm(form, description, published);
  for (const auto& child : description.Children) {
    // CreateChild knows only TImage; the new control is already owned by the form, so a later
    // failure leaves it there.
    TControl* control = form.CreateChild(child.ClassName);
    if (!control)
      throw media::MediaError("window description line " + std::to_string(child.Line) + ": " +
                              child.Name + ": unknown class " + child.ClassName);
    control->SetName(child.Name);
    if (auto* image = dynamic_cast<TImage*>(control)) ApplyImage(*image, child, published);
    // Every field named like the child is bound; a child with no matching field is allowed, but a
    // field that rejects the control's class fails the load.
    for (const auto& field : published.Fields) {
      if (field.Name != child.Name) continue;
      if (!field.Bind(control))
        throw media::MediaError("window description line " + std::to_string(child.Line) + ": " +
                                child.Name + " is a " + child.ClassName + ", its field is not");
    }
  }
}

}  // namespace vcl
