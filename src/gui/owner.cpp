#include "gui/owner.h"

#include <wx/dialog.h>

// The toolkit names only the widget of a window. These give its X window, from the libraries that
// the toolkit is built on (GTK 3, GDK 3 on X11).
extern "C" {
void gtk_widget_realize(GtkWidget* widget);
GdkWindow* gtk_widget_get_window(GtkWidget* widget);
unsigned long gdk_x11_window_get_xid(GdkWindow* window);
void gdk_flush();
}

namespace ombrix {

void setOwner(wxTopLevelWindow& window, platform::NativeWindow videoWindow) {
    auto* widget = static_cast<GtkWidget*>(window.GetHandle());
    if (!widget) return;
    gtk_widget_realize(widget);
    gdk_flush();  // so that the window exists for other connections
    if (GdkWindow* native = gtk_widget_get_window(widget)) {
        platform::setOwner(gdk_x11_window_get_xid(native), videoWindow);
    }
}

void setOwnerOfAll(platform::NativeWindow videoWindow) {
    // Not the window that the tray icon may dock.
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsShown()) setOwner(*dialog, videoWindow);
    }
}

}  // namespace ombrix
