# The layering of src/, written here once: the top CMakeLists.txt adds the
# folders in this order, the link check (CheckLinks.cmake) and the include
# check (CheckLayers.cmake) read it, and the README quotes it.
#
# A folder may include from and link to itself and the folders before it. The
# engine folders are plain C++ and touch neither Qt nor X11; their qt/
# sub-folders follow their parent's rule and may also use the qt/ folders
# before them. Media and net are engine code that the page objects and the
# dialogs will hold, so they sit below both.
set(QV_LAYERS common system store script imaging text platform media net objects dialogs shell)
set(QV_ENGINE_LAYERS common system store script imaging text platform media net)
