// The animator comes here.
