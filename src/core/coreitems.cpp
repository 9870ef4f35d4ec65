// Anchor of the core library until the item and sheet sources are added.
namespace tvn {
}
